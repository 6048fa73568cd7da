// The main window: start-up from the settings files, the port toggle, the
// device grid, closing; and the whole program path against the simulator.

#include "CutTexts.h"
#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "Cp949.h"
#include "ErrLog.h"
#include "Frame.h"
#include "MessageBoxes.h"
#include "Qz415Simulator.h"
#include "SpreadWidget.h"
#include "StatusPanel.h"
#include "TestSupport.h"
#include "frmQZ415_Main.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::waitFor;
using testsupport::writeFile;

namespace {

constexpr int kWait = 30000;

QString inDir(const QTemporaryDir& d, const char* name) { return QDir(d.path()).filePath(QString::fromUtf8(name)); }

LinkEngine::Timings fast()
{
    LinkEngine::Timings t;
    t.sendTickMs = 10;
    t.pollWaitMs = 10;
    t.longWaitMs = 10;
    return t;
}

// Controller 5 on a simulated line, and the program folder's settings for it.
struct SimulatedController : Qz415Simulator {
    QTemporaryDir simDir;
    static SimOptions device5()
    {
        SimOptions o;
        o.processIntervalMs = 0;
        o.devices = {5};
        return o;
    }
    explicit SimulatedController(const QTemporaryDir& programDir) : Qz415Simulator(device5())
    {
        if (!start(simDir.filePath("ttySIM")))
            return;
        writeFile(inDir(programDir, "CommPort.CFG"), (linkPath() + "\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n").toUtf8());
        QDir(programDir.path()).mkpath("CFG");
        writeFile(inDir(programDir, "CFG/Run.INI"), Cp949::encode(QStringLiteral("단독운전\r\n005\r\n")));
    }
    ~SimulatedController() override { stop(); } // the link goes before its folder
};

TEST(MainWindow, FirstStartWithoutSettingsFiles)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QZ415 V2.1.1"));
    EXPECT_EQ(readFile(inDir(dir, "CommWait.TM")), QByteArray("0\r\n"));
    EXPECT_EQ(readFile(inDir(dir, "WriteLog.INI")), QByteArray("0\r\n"));
    const QStringList panels = {w.panelText(1), w.panelText(2), w.panelText(3),
                                w.panelText(4), w.panelText(5), w.panelText(6)};
    EXPECT_EQ(panels, QStringList({"COM1", "115200,N,8,1", "CLOSE", "", "단독운전", "PC Link"}));
    EXPECT_EQ(w.engine().tmrRecvErr.interval(), 500);
    EXPECT_EQ(w.devices().DeviceNumbers, QVector<int>{1});
    EXPECT_EQ(w.store().sprdStatus.maxRows(), 1);
    EXPECT_EQ(w.SysPassword, LinkSettings::defaultLockPassword());
    EXPECT_TRUE(w.optPTN_Data[0]->isChecked());
    EXPECT_FALSE(w.lblMsg_STS->isVisible());
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));

    // With the port closed only the port toggle, the settings and help menus.
    EXPECT_TRUE(w.btnMenu[0]->isEnabled());
    for (int k = 1; k < 18; ++k)
        EXPECT_FALSE(w.btnMenu[size_t(k)]->isEnabled()) << k;
    EXPECT_FALSE(w.btnCheckPass->isEnabled());
    for (QMenu* m : {w.mPrg, w.mFunc, w.mSys})
        EXPECT_FALSE(m->menuAction()->isEnabled());
    for (QAction* a : {w.mOnlineDateTime, w.mOnlineScreen, w.mOnlineRun, w.mOnlineRunMulti, w.mOnlineDownload,
                       w.mOnlineUpload})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : {w.mSetPort, w.mSetChannel, w.mOnlinePortOpen, w.mHelpAbout, w.mExit})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Single mode: no multi-run button, the single-run button spans both places.
    EXPECT_FALSE(w.mOnlineRunMulti->isVisible());
    EXPECT_TRUE(w.btnMenu[17]->isHidden());
    EXPECT_EQ(w.btnMenu[2]->width(), 2055 / 15);
    EXPECT_EQ(w.btnMenu[0]->height(), 375 / 15);
    EXPECT_EQ(w.lblMC_No->text(), QString());
    EXPECT_EQ(w.lblMC_No->accessibleName(), QStringLiteral("편집 기기번호"));
    EXPECT_EQ(w.sprdStatus->dataView()->accessibleName(), QStringLiteral("편집 기기번호 목록"));

    // New port settings: the WHO reply wait follows the new baud text at once,
    // the reply time-out only from the next start.
    LinkSettings::PortSettings s;
    s.BaudText = QStringLiteral("9600");
    w.applyPortSettings(s, QStringLiteral("COM1"), s.settingsText(), s.protocolText());
    EXPECT_EQ(w.engine().BaudText, QStringLiteral("9600"));
    EXPECT_EQ(w.engine().tmrRecvErr.interval(), 500);
}

// The logging timer is armed for just after the next whole second of the clock, at the start and again after
// each pass, not free-running at the phase the program happened to start at.
TEST(MainWindow, TheLoggingPassIsDueJustAfterEachWholeSecond)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    const auto dueAtMs = [&] { return QDateTime::currentDateTime().addMSecs(w.Timer1.remainingTime()).time().msec(); };
    EXPECT_TRUE(w.Timer1.isSingleShot());
    EXPECT_LT(dueAtMs(), 20);
    QSignalSpy passes(&w.Timer1, &QTimer::timeout);
    for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_TRUE(passes.wait(3000));
        EXPECT_TRUE(w.Timer1.isActive());
        EXPECT_LT(dueAtMs(), 20) << pass;
    }
}

TEST(MainWindow, StartUpReadsTheSettingsFiles)
{
    QTemporaryDir dir;
    writeFile(inDir(dir, "CommWait.TM"), "250\r\n");
    writeFile(inDir(dir, "CommPort.CFG"), "COM7\r\n9600\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n");
    writeFile(inDir(dir, "PTN_Recv.OPT"), "1\r\n");
    QDir(dir.path()).mkpath("CFG");
    writeFile(inDir(dir, "CFG/Run.INI"), Cp949::encode(QStringLiteral("멀티운전\r\n1\r\nO\tA\r\nX\t\r\nO\tC\r\n")));
    Spread pass(1, 1);
    pass.setText(1, 1, QStringLiteral("$y$j9T$salt$hash"));
    ASSERT_TRUE(pass.saveGridFile(inDir(dir, "QZ415_ID.INI"), true));

    frmQZ415_Main w(dir.path());
    EXPECT_EQ(w.engine().tmrRecvErr.interval(), 1450);
    EXPECT_EQ(w.CommWaitMs, 250);
    EXPECT_EQ(w.panelText(1), QStringLiteral("COM7"));
    EXPECT_EQ(w.panelText(2), QStringLiteral("9600,E,7,2"));
    EXPECT_EQ(w.panelText(5), QStringLiteral("멀티운전"));
    EXPECT_EQ(w.panelText(6), QStringLiteral("PC Link + crc"));
    EXPECT_TRUE(w.engine().protocol().UseFrameSum);
    EXPECT_TRUE(w.optPTN_Data[1]->isChecked());
    EXPECT_EQ(w.devices().DeviceNumbers, QVector<int>({1, 3}));
    EXPECT_EQ(w.store().sprdStatus.text(1, 2), QStringLiteral("3"));
    EXPECT_FALSE(w.btnMenu[17]->isHidden());
    EXPECT_EQ(w.btnMenu[2]->width(), 975 / 15);
    EXPECT_EQ(w.SysPassword, QStringLiteral("$y$j9T$salt$hash"));
}

TEST(MainWindow, ALockPasswordFileThatDoesNotFitLeavesTheDefaultAndIsLogged)
{
    struct Case {
        const char* label;
        Spread grid;
        bool dataOnly;
    };
    Spread big(2, 2);
    big.setText(1, 1, QStringLiteral("x"));
    // A digest whose cost the program never writes.
    Spread dear(1, 1);
    dear.setText(1, 1, QStringLiteral("$y$jFT$LdJMENpBABJJ3hIHjB1Bi.$tn0vdJ3iL5aREmt/R7YnCrHqMfM8SdgUNJfNJg1NCU1"));
    Case cases[] = {{"full file of 2 x 2", big, false}, {"empty record", Spread(1, 1), true},
                    {"record of another cost", dear, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(c.grid.saveGridFile(inDir(dir, "QZ415_ID.INI"), c.dataOnly));
        frmQZ415_Main w(dir.path());
        EXPECT_EQ(w.SysPassword, LinkSettings::defaultLockPassword());
        EXPECT_TRUE(readFile(inDir(dir, "Err.LOG")).contains("QZ415_ID.INI refused"));
    }
}

TEST(MainWindow, ClosingAsksFirst)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    MessageBoxes::TestAnswers answers;
    answers.answerYes = false;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Question);
    EXPECT_EQ(answers.asked[0].title, QStringLiteral("프로그램 종료 확인"));
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("프로그램을 종료할까요?"));
    answers.answerYes = true;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

TEST(MainWindow, AFailedOpenIsLoggedAndChangesNothing)
{
    QTemporaryDir dir;
    writeFile(inDir(dir, "CommPort.CFG"),
              (dir.path() + "/missing-port\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n").toUtf8());
    frmQZ415_Main w(dir.path());
    EXPECT_EQ(w.panelText(1), dir.path() + "/missing-port");
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));
    EXPECT_EQ(w.panelText(3), QStringLiteral("CLOSE"));
    const QByteArray log = readFile(inDir(dir, "Err.LOG"));
    EXPECT_EQ(log.count('\n'), 1);
    EXPECT_TRUE(log.startsWith(QByteArray::number(QDate::currentDate().year())));
    EXPECT_TRUE(log.endsWith(",CommPort_Open\r\n")) << log.constData();
    EXPECT_TRUE(log.contains(",8002,")) << log.constData();
}

TEST(MainWindow, DeviceGridClickNeedsALinkedDevice)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    emit w.sprdStatus->cellClicked(1, 1);
    EXPECT_EQ(w.panelText(4), QStringLiteral("먼저 통신포트를 열어 주세요."));
    w.store().sprdStatus.setBackColor(2, 1, QColor(0, 0, 0));
    emit w.sprdStatus->cellClicked(1, 1);
    EXPECT_EQ(w.panelText(4), QStringLiteral("통신불량인 기기번호는 선택할 수 없습니다."));
    EXPECT_EQ(w.engine().CurrentDevice, 0);
}

TEST(MainWindow, PatternSourceChoiceIsWritten)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    QTest::mouseClick(w.optPTN_Data[1], Qt::LeftButton, {}, QPoint(5, w.optPTN_Data[1]->height() / 2));
    EXPECT_EQ(readFile(inDir(dir, "PTN_Recv.OPT")), QByteArray("1\r\n"));
    QTest::mouseClick(w.optPTN_Data[0], Qt::LeftButton, {}, QPoint(5, w.optPTN_Data[0]->height() / 2));
    EXPECT_EQ(readFile(inDir(dir, "PTN_Recv.OPT")), QByteArray("0\r\n"));
}

// What the README's first command shows: the simulated controller is linked
// "양호" and the store fills.
TEST(MainWindow, OpeningThePortLinksTheSimulatedController)
{
    QTemporaryDir dir;
    SimulatedController sim(dir);
    ASSERT_TRUE(sim.isRunning());

    frmQZ415_Main w(dir.path(), fast());
    w.engine().setReplyTimeoutMs(15000); // the controller answers: a late reply under load is no time-out
    w.show();
    EXPECT_EQ(w.lblMC_No->text(), QString()); // shown once the link check finds the device
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    EXPECT_EQ(w.panelText(3), QStringLiteral("OPEN"));
    EXPECT_EQ(w.btnMenu[0]->text(), QStringLiteral("통신포트 닫기"));
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 닫기 [&C]"));
    ASSERT_TRUE(waitFor([&] { return sim.receivedFrames().count(Frame::RCV(5)) >= 2; }, kWait));
    EXPECT_EQ(sim.receivedFrames().first(), Frame::WHO(5));
    EXPECT_EQ(w.store().sprdStatus.text(2, 1), QStringLiteral("양호"));
    EXPECT_EQ(w.store().sprdStatus.backColor(2, 1), QColor(0, 255, 0));
    EXPECT_EQ(w.lblMC_No->text(), QStringLiteral("5"));
    EXPECT_FALSE(w.lblMsg_STS->isVisible());
    EXPECT_EQ(w.store().sprdRRP.text(1, 0), QStringLiteral("5"));
    EXPECT_EQ(w.store().sprdRCV.text(1, 1), QString::number(sim.device(5)->currentValue(1)));
    EXPECT_TRUE(w.btnMenu[1]->isEnabled());
    EXPECT_TRUE(w.mSys->menuAction()->isEnabled());
    EXPECT_FALSE(w.mSetPort->isEnabled());

    // Choosing the linked device in the grid.
    emit w.sprdStatus->cellClicked(1, 1);
    EXPECT_EQ(w.panelText(4), QString());
    EXPECT_EQ(w.lblMC_No->text(), QStringLiteral("005"));
    EXPECT_EQ(w.engine().CurrentDevice, 5);

    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    EXPECT_FALSE(w.portIsOpen());
    EXPECT_EQ(w.panelText(3), QStringLiteral("CLOSE"));
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));
    EXPECT_EQ(w.store().sprdStatus.backColor(2, 1), QColor(255, 255, 255));
    EXPECT_EQ(w.store().sprdStatus.text(2, 1), QStringLiteral("양호"));
    EXPECT_FALSE(w.btnMenu[1]->isEnabled());
    EXPECT_TRUE(w.mSetPort->isEnabled());
    // Every send goes out from the send timer, which runs once at a time: once it is still, nothing
    // more can be sent.
    const int frames = int(sim.receivedFrames().size());
    ASSERT_TRUE(waitFor([&] { return !w.engine().tmrSend.isActive(); }, kWait));
    EXPECT_EQ(sim.receivedFrames().size(), frames);

    if (qEnvironmentVariableIsSet("QZ415_SCREENSHOT"))
        w.grab().save(qEnvironmentVariable("QZ415_SCREENSHOT"));
}

// The port goes away while open (the controller's end of the line closed, as
// when a USB adapter is pulled out): closed as the menu closes it, told,
// no CPU spent afterwards, opened again from the menu once the line is back.
TEST(MainWindow, APortThatGoesAwayIsClosedToldAndOpensAgain)
{
    QTemporaryDir dir;
    SimulatedController sim(dir);
    ASSERT_TRUE(sim.isRunning());
    const QString errLog = ErrLog::filePath(dir.path());
    const QString link = sim.linkPath();

    frmQZ415_Main w(dir.path(), fast());
    w.show();
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sim.receivedFrames().count(Frame::RCV(5)) >= 2; }, kWait));
    ASSERT_TRUE(w.btnMenu[1]->isEnabled());
    const QByteArray logBefore = readFile(errLog);

    // Pulled out in the middle of polling.
    sim.stop();
    ASSERT_TRUE(waitFor([&] { return !w.portIsOpen(); }, kWait));
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));
    EXPECT_EQ(w.btnMenu[0]->text(), QStringLiteral("통신포트 열기"));
    EXPECT_EQ(w.panelText(3), QStringLiteral("CLOSE"));
    EXPECT_EQ(w.panelText(4), QStringLiteral("통신포트 [%1] 연결이 끊어졌습니다.").arg(link));
    EXPECT_FALSE(w.btnMenu[1]->isEnabled());
    EXPECT_FALSE(w.btnCheckPass->isEnabled());
    EXPECT_FALSE(w.mSys->menuAction()->isEnabled());
    EXPECT_FALSE(w.mOnlineDownload->isEnabled());
    EXPECT_TRUE(w.mSetPort->isEnabled());
    EXPECT_TRUE(w.mSetChannel->isEnabled());
    EXPECT_EQ(w.store().sprdStatus.backColor(2, 1), QColor(255, 255, 255));
    // The engine stopped: nothing armed to send or resend, nothing waiting.
    LinkEngine& e = w.engine();
    EXPECT_FALSE(e.tmrSend.isActive());
    EXPECT_FALSE(e.tmrRecvErr.isActive());
    EXPECT_TRUE(e.waitingRequests().isEmpty());
    // Err.LOG tells the loss and the port.
    const QString logged = Cp949::decode(readFile(errLog).mid(logBefore.size()));
    EXPECT_TRUE(logged.contains(QStringLiteral("8020,Port lost (") + link)) << logged.toStdString();
    EXPECT_TRUE(logged.trimmed().endsWith(QStringLiteral(",MSComm1_OnComm"))) << logged.toStdString();

    // No busy loop: the event loop idles with the port gone.
    qint64 wallMs = 0;
    const qint64 cpuMs = testsupport::eventLoopCpuMs(600, &wallMs);
    EXPECT_LT(cpuMs, wallMs / 2) << "the UI thread spins";
    EXPECT_FALSE(w.portIsOpen());

    // Opening while the adapter is still out fails as any open of a missing port does.
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    EXPECT_FALSE(w.portIsOpen());
    EXPECT_EQ(w.mOnlinePortOpen->text(), QStringLiteral("통신포트 열기 [&O]"));
    EXPECT_TRUE(Cp949::decode(readFile(errLog)).trimmed().endsWith(QStringLiteral(",CommPort_Open")));

    // Back in: the menu opens it and the link check finds the controller again.
    ASSERT_TRUE(sim.replug());
    sim.clearReceivedFrames();
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    ASSERT_TRUE(w.portIsOpen());
    EXPECT_EQ(w.panelText(3), QStringLiteral("OPEN"));
    ASSERT_TRUE(waitFor([&] { return sim.receivedFrames().count(Frame::RCV(5)) >= 2; }, kWait));
    EXPECT_EQ(sim.receivedFrames().first(), Frame::WHO(5));
    EXPECT_EQ(w.store().sprdStatus.text(2, 1), QStringLiteral("양호"));
    EXPECT_TRUE(w.btnMenu[1]->isEnabled());
}

} // namespace

namespace {

TEST(MainWindowStatusBar, MessagesShowWholeAtTheDesignSize)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const char* message : {"기기번호 [999] QZ415과 연결 되었습니다.", "기기번호 [999] ==> 통신불량",
                                "통신불량인 기기번호는 선택할 수 없습니다.", "먼저 통신포트를 열어 주세요.",
                                "기기의 연결상태 검사 중 ..."}) {
        w.setPanelText(4, QString::fromUtf8(message));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.statusPanel(4)->showsWholeText()) << message;
        EXPECT_EQ(w.statusPanel(4)->toolTip(), QStringLiteral("메시지"));
        // A screen reader says the panel and its message.
        EXPECT_EQ(testsupport::spokenText(w.statusPanel(4)), QStringLiteral("메시지 ") + QString::fromUtf8(message));
    }
    for (int panel : {1, 2, 3, 5, 6})
        EXPECT_TRUE(w.statusPanel(panel)->showsWholeText()) << panel;

    // A device path too long for its panel is cut on screen and whole in the tooltip.
    const QString path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    w.setPanelText(1, path);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.statusPanel(1)->showsWholeText());
    EXPECT_EQ(w.statusPanel(1)->toolTip(), QStringLiteral("통신포트: ") + path);
    EXPECT_EQ(testsupport::spokenText(w.statusPanel(1)), QStringLiteral("통신포트 ") + path);
    EXPECT_EQ(w.panelText(1), path);
}

TEST(MainWindowAccessibleNames, EveryReachableControlHasAName)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    EXPECT_EQ(testsupport::unnamedControls(&w), "");
}

TEST(MainWindowTexts, FitsTheScreenAndShowsItsTextsWhole)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    EXPECT_EQ(testsupport::largerThan(&w, 1280, 720), "");
    EXPECT_EQ(testsupport::cutTexts(&w), "");
    // With the system group unlocked too.
    w.picSys->show();
    EXPECT_EQ(testsupport::cutTexts(&w), "");
}


// Keyboard sweep of the main window: no default button, Enter in each box
// and keys on the device grid set off nothing.
TEST(MainWindowKeyboard, KeyboardSweepFindsNothing)
{
    QTemporaryDir dir;
    frmQZ415_Main w(dir.path());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(testsupport::keyboardSweep(&w), "");
}

// 통신포트 닫기 while entries wait: the status bar says how many were not
// sent, and none of them goes out after the port is opened again.
TEST(MainWindow, ClosingThePortWithEntriesWaitingSaysHowManyWereNotSent)
{
    QTemporaryDir dir;
    SimulatedController sim(dir);
    ASSERT_TRUE(sim.isRunning());
    frmQZ415_Main w(dir.path(), fast());
    w.engine().setReplyTimeoutMs(15000);
    w.show();
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sim.receivedFrames().count(Frame::RCV(5)) >= 2; }, kWait));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(w.engine().post(LinkRequest::userWrite(30 + i, 100 + i)));
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    EXPECT_FALSE(w.portIsOpen());
    EXPECT_EQ(w.panelText(4), LinkEngine::notSentText(40));
    EXPECT_TRUE(w.panelText(4).contains(QStringLiteral("40건")));

    sim.clearReceivedFrames();
    QTest::mouseClick(w.btnMenu[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sim.receivedFrames().count(Frame::RCV(5)) >= 2; }, kWait));
    for (const QByteArray& f : sim.receivedFrames())
        EXPECT_NE(f.mid(4, 3), QByteArray("WUP")) << f.toStdString();
}

} // namespace
