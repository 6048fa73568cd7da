// The main window's own menu items: the lock gate of the System menu, the
// password change, the port dialog against the engine's port, help and the
// graph viewer through the shell launcher.

#include "Cp949.h"
#include "FaultInjection.h"
#include "LockPassword.h"
#include "MessageBoxes.h"
#include "Qz415Simulator.h"
#include "ShellLauncher.h"
#include "TestSupport.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_Set_Port.h"
#include "frmQZ415_SysPass_Chk.h"
#include "frmQZ415_SysPass_Reg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <pty.h>
#include <unistd.h>

using testsupport::waitFor;
using testsupport::writeFile;

namespace {

// Answers the modal windows that a menu item opens: every few milliseconds
// the active modal widget is handed to `act`, which returns true once it has
// dealt with it.
class ModalDriver {
public:
    explicit ModalDriver(std::function<bool(QWidget*)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                if (m_act(w))
                    ++handled;
            }
        });
        m_timer.start(20);
    }
    int handled = 0;

private:
    std::function<bool(QWidget*)> m_act;
    QTimer m_timer;
};

// Types into the check dialog, one entry per visit.
std::function<bool(QWidget*)> typeInCheck(QStringList entries)
{
    return [entries](QWidget* w) mutable {
        auto* chk = qobject_cast<frmQZ415_SysPass_Chk*>(w);
        if (!chk || entries.isEmpty())
            return false;
        chk->txtSysPass->setText(entries.takeFirst());
        chk->btnOK->click();
        return true;
    };
}

const QString kLocked = QStringLiteral("잠금 해제 [&L]");
const QString kOpen = QStringLiteral("잠금 [&L]");

void expectSystemGroup(frmQZ415_Main& w, bool open)
{
    EXPECT_EQ(w.mSysLock->text(), open ? kOpen : kLocked);
    // The picture button says what a click does.
    const QString tip = open ? QStringLiteral("시스템 설정 잠금") : QStringLiteral("시스템 설정 잠금 해제");
    EXPECT_EQ(w.btnCheckPass->toolTip(), tip);
    EXPECT_EQ(w.btnCheckPass->accessibleName(), tip);
    EXPECT_EQ(w.picSys->isHidden(), !open);
    for (QAction* a : {w.mSysSensor, w.mSysControl, w.mSysInner, w.mSysAlarm, w.mSysPID, w.mSysDI, w.mSysDO,
                       w.mSysCommunication, w.mSysETC})
        EXPECT_EQ(a->isEnabled(), open) << a->text().toStdString();
}

} // namespace

TEST(LockGate, OpensOnlyWithTheRightPasswordAndLocksWithoutOne)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    MessageBoxes::TestAnswers answers;
    expectSystemGroup(w, false);

    {   // Three wrong entries close the check: nothing changes.
        ModalDriver driver(typeInCheck({"x", "y", "z"}));
        w.mSysLock_Click();
        EXPECT_EQ(driver.handled, 3);
    }
    expectSystemGroup(w, false);

    {   // The default lock password opens the group.
        ModalDriver driver(typeInCheck({LinkSettings::defaultLockPassword()}));
        w.mSysLock_Click();
        EXPECT_EQ(driver.handled, 1);
    }
    expectSystemGroup(w, true);

    {   // Locking again asks nothing.
        ModalDriver driver([](QWidget* m) {
            m->close();
            return true;
        });
        w.mSysLock_Click();
        EXPECT_EQ(driver.handled, 0);
    }
    expectSystemGroup(w, false);
}

TEST(LockGate, ProtectedAndPlainRecordsFromTheFile)
{
    const struct {
        const char* name;
        QString record;
        QString password;
    } cases[] = {
        {"protected", LockPassword::makeRecord(QStringLiteral("7a한")), QStringLiteral("7a한")},
        {"plain (older file)", QStringLiteral("1234"), QStringLiteral("1234")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Spread pass(1, 1);
        pass.setText(1, 1, c.record);
        ASSERT_TRUE(pass.saveGridFile(LockPassword::filePath(dir.path()), true));
        frmQZ415_Main w(dir.path());
        MessageBoxes::TestAnswers answers;
        ModalDriver driver(typeInCheck({LinkSettings::defaultLockPassword(), c.password}));
        w.mSysLock_Click();
        EXPECT_EQ(driver.handled, 2);
        expectSystemGroup(w, true);
    }
}

TEST(LockGate, PasswordChangeThatCannotBeSavedIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    const QString before = w.SysPassword;
    // A folder in the place of the file makes every save fail, also for root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("QZ415_ID.INI")));
    MessageBoxes::TestAnswers answers;
    bool typedNew = false;
    ModalDriver driver([&](QWidget* m) {
        if (auto* chk = qobject_cast<frmQZ415_SysPass_Chk*>(m)) {
            chk->txtSysPass->setText(LinkSettings::defaultLockPassword());
            chk->btnOK->click();
            return true;
        }
        if (auto* reg = qobject_cast<frmQZ415_SysPass_Reg*>(m); reg && !typedNew) {
            reg->txtNewPass->setText(QStringLiteral("new"));
            reg->btnOK->click();
            typedNew = true;
            reg->close();
            return true;
        }
        return false;
    });
    w.mSetSysPass->trigger();
    EXPECT_TRUE(typedNew);
    EXPECT_EQ(w.SysPassword, before);
    ASSERT_FALSE(answers.asked.empty());
    EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Warning);
}

TEST(LockGate, PasswordChangeIsKeptForTheNextStart)
{
    QTemporaryDir dir;
    {
        frmQZ415_Main w(dir.path());
        MessageBoxes::TestAnswers answers;
        ModalDriver driver([&](QWidget* m) {
            if (auto* chk = qobject_cast<frmQZ415_SysPass_Chk*>(m)) {
                chk->txtSysPass->setText(LinkSettings::defaultLockPassword());
                chk->btnOK->click();
                return true;
            }
            if (auto* reg = qobject_cast<frmQZ415_SysPass_Reg*>(m)) {
                reg->txtNewPass->setText(QStringLiteral("n3w"));
                reg->btnOK->click();
                reg->close();
                return true;
            }
            return false;
        });
        w.mSetSysPass->trigger();
        EXPECT_TRUE(LockPassword::isProtected(w.SysPassword));
    }
    frmQZ415_Main again(dir.path());
    EXPECT_TRUE(LockPassword::verify(again.SysPassword, QStringLiteral("n3w")));
    EXPECT_FALSE(testsupport::readFile(LockPassword::filePath(dir.path())).contains("n3w"));
}

TEST(MainMenus, HelpAndGraphViewerGoThroughTheLauncher)
{
    QTemporaryDir dir;
    QStringList started;
    QStringList refused;
    ShellLauncher::setStarter([&](const QString& program, const QStringList& args, const QString& workDir) {
        started << program + u'|' + args.join(u'|') + u'|' + workDir;
        return true;
    });
    ShellLauncher::setFallback([&](const QString& file) { refused << file; });
    {
        frmQZ415_Main w(dir.path());
        // No help file and no viewer yet: the launcher says so.
        w.mHelpHelp->trigger();
        w.mHelpGV->trigger();
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(refused, QStringList({QDir(dir.path()).filePath("Help/QZ415 V211.chm"),
                                        QDir(dir.path()).filePath("Plotwise")}));

        // The help file carries the execute bit, as one copied from a FAT stick does: it is
        // still handed to the desktop's opener, never run.
        QDir(dir.path()).mkpath("Help");
        const QString help = QDir(dir.path()).filePath("Help/QZ415 V211.chm");
        writeFile(help, "#!/bin/sh\ntouch ran\n");
        QFile::setPermissions(help, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString viewer = QDir(dir.path()).filePath("Plotwise");
        writeFile(viewer, "#!/bin/sh\n");
        QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        w.mHelpHelp->trigger();
        w.mHelpGV->trigger();
        EXPECT_EQ(started, QStringList({"xdg-open|" + help + u'|' + dir.path(), viewer + "||" + dir.path()}));
        EXPECT_EQ(w.mHelpHelp->shortcut(), QKeySequence(Qt::Key_F1));
    }
    ShellLauncher::setStarter({});
    ShellLauncher::setFallback({});
}

// With the port open but no device answering, the port dialog can be opened;
// its probe counts the engine's own port as busy.
TEST(MainMenus, PortDialogSeesTheEnginesPortAsBusy)
{
    QTemporaryDir dir;
    QTemporaryDir simDir;
    SimOptions o;
    o.processIntervalMs = 0;
    o.devices = {2}; // the list names device 1, which never answers
    Qz415Simulator sim(o);
    ASSERT_TRUE(sim.start(simDir.filePath("ttySIM")));
    writeFile(QDir(dir.path()).filePath("CommPort.CFG"),
              (sim.linkPath() + "\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n").toUtf8());
    LinkEngine::Timings t;
    t.sendTickMs = 10;
    frmQZ415_Main w(dir.path(), t);
    w.engine().setReplyTimeoutMs(50);
    w.mOnlinePortOpen->trigger();
    ASSERT_TRUE(w.portIsOpen());
    ASSERT_TRUE(waitFor([&] { return w.mSetPort->isEnabled() && w.store().sprdStatus.text(2, 1) == "불량"; }, 30000));

    QString verdict;
    ModalDriver driver([&](QWidget* m) {
        auto* dlg = qobject_cast<frmQZ415_Set_Port*>(m);
        if (!dlg)
            return false;
        verdict = dlg->lblMsg->text();
        dlg->reject();
        return true;
    });
    w.mSetPort->trigger();
    EXPECT_TRUE(verdict.contains(QStringLiteral("이미 사용중인 포트"))) << verdict.toStdString();
}

// The port as the user types or pastes it into the port dialog is the port of this run and, read back
// from CommPort.CFG, of the next start: one line, trimmed, "COM" in any case. A port that does not open
// is told in the message panel with its reason, not only in Err.LOG.
TEST(PortSettings, ThePortTypedInTheDialogIsTheOneOfTheNextStart)
{
    int master = -1;
    int slave = -1;
    char ptyName[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, ptyName, nullptr, nullptr), 0);
    ::close(slave);
    const QString pty = QString::fromLocal8Bit(ptyName);
    const QString missing = QStringLiteral("/dev/qz415-no-such-port");

    const struct {
        const char* label;
        QString entry;   // typed, or pasted over the whole box
        bool paste;
        QString stored;  // line 1 of CommPort.CFG
        QString shown;   // panel 1 after the next start
        QString device;  // what the next open opens
        bool opens;
    } cases[] = {
        {"lower-case com3", QStringLiteral("com3"), false, QStringLiteral("com3"), QStringLiteral("COM3"),
         QStringLiteral("/dev/ttyS2"), false},
        {"a path after a blank", u' ' + pty, false, pty, pty, pty, true},
        {"a pasted line break", QStringLiteral("COM3\r\n57600"), true, QStringLiteral("COM3"), QStringLiteral("COM3"),
         QStringLiteral("/dev/ttyS2"), false},
        {"a port that cannot open", u' ' + missing, false, missing, missing, missing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        {
            frmQZ415_Main w(dir.path());
            ModalDriver driver([&](QWidget* m) {
                auto* dlg = qobject_cast<frmQZ415_Set_Port*>(m);
                if (!dlg)
                    return false;
                QLineEdit* box = dlg->cmbPort->lineEdit();
                box->setFocus();
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                if (c.paste) {
                    QApplication::clipboard()->setText(c.entry);
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                } else {
                    QTest::keyClicks(box, c.entry);
                }
                QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                return true;
            });
            w.mSetPort->trigger();
            ASSERT_EQ(driver.handled, 1);
            EXPECT_EQ(w.panelText(1), c.stored);
        }
        EXPECT_EQ(testsupport::readFile(QDir(dir.path()).filePath("CommPort.CFG")),
                  c.stored.toUtf8() + "\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n");

        // The next start reads the port back and opens it.
        frmQZ415_Main w(dir.path());
        EXPECT_EQ(w.panelText(1), c.shown);
        EXPECT_EQ(w.panelText(2), QStringLiteral("115200,N,8,1"));
        QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
        EXPECT_EQ(w.MSComm1().devicePath(), c.device);
        const QString errLog = Cp949::decode(testsupport::readFile(QDir(dir.path()).filePath("Err.LOG")));
        EXPECT_FALSE(errLog.contains(QStringLiteral("CommPort.CFG"))) << errLog.toStdString();
        if (c.opens) {
            EXPECT_EQ(w.panelText(3), QStringLiteral("OPEN"));
            w.mOnlinePortOpen->trigger();
            continue;
        }
        if (w.portIsOpen()) // a machine with a serial port at COM3
            continue;
        EXPECT_EQ(w.panelText(3), QStringLiteral("CLOSE"));
        EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));
        const QString told = w.panelText(4);
        EXPECT_TRUE(told.startsWith(QStringLiteral("통신포트 [%1]를 열지 못했습니다: ").arg(c.shown)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(w.MSComm1().lastErrorDescription())) << told.toStdString();
        EXPECT_TRUE(told.contains(c.device)) << told.toStdString();
        EXPECT_TRUE(errLog.contains(QStringLiteral(",CommPort_Open\r\n"))) << errLog.toStdString();
    }
    ::close(master);
}

namespace {

// Data logging at "1 초" into a data folder of its own while the simulated controller 1 runs, with the
// main window's own logging timer.
struct LoggingRun {
    QTemporaryDir dir;
    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    std::unique_ptr<Qz415Simulator> sim;
    std::unique_ptr<frmQZ415_Main> w;

    bool start()
    {
        SimOptions o;
        o.processIntervalMs = 0;
        o.devices = {1};
        sim = std::make_unique<Qz415Simulator>(o);
        sim->device(1)->setRunParam(1, 1); // running
        if (!sim->start(simDir.filePath("ttySIM")))
            return false;
        writeFile(QDir(dir.path()).filePath("CommPort.CFG"),
                  (sim->linkPath() + "\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n").toUtf8());
        QDir(dir.path()).mkpath("CFG");
        writeFile(QDir(dir.path()).filePath("CFG/SaveData.INI"),
                  Cp949::encode(QStringLiteral("Yes\r\n1\r\n초\r\n") + dataDir.path() + QStringLiteral("\r\nLOG\r\n")));
        LinkEngine::Timings t;
        t.sendTickMs = 10;
        w = std::make_unique<frmQZ415_Main>(dir.path(), t);
        w->mOnlinePortOpen->trigger();
        return w->portIsOpen();
    }
    ~LoggingRun()
    {
        w.reset(); // the window closes its port before the simulator goes
        if (sim)
            sim->stop();
    }
    QString file() const { return QDir(dataDir.path()).filePath("LOG_001.DAT"); }
    int lines() const { return int(testsupport::readFile(file()).count('\n')); }
};

} // namespace

// A logging run of more than 20 s at "1 초" while the simulated controller runs: every logging moment
// gets its line (serial numbers without a gap), each stamped one second after the one before, however late
// a tick of the loaded machine comes.
TEST(DataLogging, EverySecondGetsItsLineAtOneSecond)
{
    LoggingRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(waitFor([&] { return run.lines() >= 22; }, 120000));
    const QList<QByteArray> lines = testsupport::readFile(run.file()).split('\n');
    ASSERT_GE(lines.size() - 1, 22);
    const QRegularExpression shape(QStringLiteral(
        "^\\d{8}\\t\\d{4}/\\d{2}/\\d{2}\\t\\d{2}:\\d{2}:\\d{2}(\\t-?\\d{3,}\\.\\d{2}){3}"
        "(\\t\\d{2,}\\.\\d\\t\\d{2,}\\.\\d\\t\\d{3,}\\.\\d{2}|\\t\\*\\*\\.\\*\\t\\*\\*\\.\\*\\t\\*\\*\\*\\.\\*\\*)\\r$"));
    for (int k = 0; k < 22; ++k) {
        const QString line = QString::fromLatin1(lines[k]);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(shape.match(line).hasMatch());
        const QDateTime time = QDateTime::fromString(line.section(u'\t', 1, 2), QStringLiteral("yyyy/MM/dd\tHH:mm:ss"));
        ASSERT_TRUE(time.isValid());
        if (k == 0)
            continue;
        const QString before = QString::fromLatin1(lines[k - 1]);
        EXPECT_EQ(line.left(8).toInt(), before.left(8).toInt() + 1);
        const qint64 secs = QDateTime::fromString(before.section(u'\t', 1, 2), QStringLiteral("yyyy/MM/dd\tHH:mm:ss"))
                                .secsTo(time);
        EXPECT_EQ(secs, 1);
    }
}

// Panel 4 tells a data file that stops taking lines; once lines reach it again the panel says so, with the
// moments whose lines were lost, and Err.LOG gets that line too.
TEST(DataLogging, ThePanelTellsWhenLinesReachTheFileAgain)
{
    LoggingRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(waitFor([&] { return run.lines() >= 1; }, 30000));
    const QString failed = QStringLiteral("데이터 파일에 저장하지 못했습니다: ") + run.file();
    {
        faultfs::Scope readOnly(faultfs::Fault::readOnly(run.dataDir.path()));
        ASSERT_TRUE(waitFor([&] { return run.w->panelText(4).startsWith(failed); }, 30000))
            << run.w->panelText(4).toStdString();
    }
    const int before = run.lines();
    ASSERT_TRUE(waitFor([&] { return run.lines() > before; }, 30000));
    const QString panel = run.w->panelText(4);
    const QRegularExpression resumed(
        QStringLiteral("^데이터 파일에 다시 저장합니다: %1 \\(저장하지 못한 시각: "
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ~ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)$")
            .arg(QRegularExpression::escape(run.file())));
    EXPECT_TRUE(resumed.match(panel).hasMatch()) << panel.toStdString();
    const QString errLog = Cp949::decode(testsupport::readFile(QDir(run.dir.path()).filePath("Err.LOG")));
    EXPECT_TRUE(errLog.contains(QStringLiteral(",0,") + panel + QStringLiteral(",AppendDataLine\r\n")))
        << errLog.toStdString();
}
