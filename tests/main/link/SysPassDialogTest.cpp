// Check and change dialogs of the System menu lock.

#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "FaultInjection.h"
#include "LockPassword.h"
#include "MessageBoxes.h"
#include "Spread.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_SysPass_Chk.h"
#include "frmQZ415_SysPass_Reg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using testsupport::waitFor;

namespace {

// Counts the recorded message boxes whose text equals the given one exactly; a box with any other
// wording is not counted, so tests pair it with the total size of `asked` to show no other box
// appeared.
int countAsked(const MessageBoxes::TestAnswers& answers, const QString& text)
{
    int n = 0;
    for (const auto& r : answers.asked)
        n += r.text == text ? 1 : 0;
    return n;
}

// Wrong-password message text: the tests count it to tell how many wrong entries the check dialog
// reported.
const QString kWrong = QStringLiteral("비밀번호가 틀렸습니다.");

} // namespace

// ---- check dialog --------------------------------------------------------

TEST(SysPassChk, EntriesAndTheRunWideCountOfWrongOnes)
{
    // Real protected record for the last case, so verification of the stored form is exercised
    // alongside plain records such as "0".
    const QString protectedRecord = LockPassword::makeRecord(QStringLiteral("secret"));
    // Trace of "third wrong closes": count starts at 0, and entries 1, 2, 3 are each wrong, giving
    // three messages and count 3; the dialog then hides, so the fourth entry "0" is never typed
    // and entriesUsed stays 3. With countBefore 3, a right entry still passes, so closing is
    // triggered by a wrong entry reaching three, not by the count at opening.
    const struct {
        const char* name;
        QString record;
        int countBefore;
        QStringList entries;
        bool passOK;
        int messages;    // wrong-password messages shown
        int entriesUsed; // entries typed before the dialog closed
    } cases[] = {
        {"right at once", QStringLiteral("0"), 0, {QStringLiteral("0")}, true, 0, 1},
        {"wrong wrong right", QStringLiteral("0"), 0, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}, true, 2, 3},
        {"third wrong closes", QStringLiteral("0"), 0,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0")}, false, 3, 3},
        {"after two earlier wrong ones one more closes", QStringLiteral("0"), 2,
         {QStringLiteral("1"), QStringLiteral("0")}, false, 1, 1},
        {"right still opens after three wrong in the run", QStringLiteral("0"), 3, {QStringLiteral("0")}, true, 0, 1},
        {"case counts", QStringLiteral("Abc"), 0, {QStringLiteral("abc"), QStringLiteral("Abc")}, true, 1, 2},
        {"protected record", protectedRecord, 0, {QStringLiteral("Secret"), QStringLiteral("secret")}, true, 1, 2},
    };
    // Each entry is confirmed by 확인 and, as a second run, by Enter in the password box.
    for (const bool byEnter : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(byEnter ? "Enter in the box" : "확인");
        MessageBoxes::TestAnswers answers;
        int count = c.countBefore;
        frmQZ415_SysPass_Chk dlg(c.record, count);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("사용자 확인"));
        dlg.show();
        EXPECT_FALSE(dlg.PassOK());
        int used = 0;
        for (const QString& e : c.entries) {
            // Once the dialog has hidden, the remaining entries are skipped, so `used` counts only
            // what the user could really type.
            if (!dlg.isVisible())
                break;
            // The box must be empty before each entry, which shows the dialog clears it after a
            // wrong one.
            EXPECT_TRUE(dlg.txtSysPass->text().isEmpty());
            QTest::keyClicks(dlg.txtSysPass, e);
            if (byEnter)
                QTest::keyClick(dlg.txtSysPass, Qt::Key_Return);
            else
                dlg.btnOK->click();
            ++used;
        }
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.PassOK(), c.passOK);
        EXPECT_EQ(used, c.entriesUsed);
        EXPECT_EQ(countAsked(answers, kWrong), c.messages);
        // The total equals the wrong-message count, so a right entry shows no box of its own.
        EXPECT_EQ(int(answers.asked.size()), c.messages);
        EXPECT_EQ(count, c.countBefore + c.messages);
    }
}

// Cancel after typing the right password must still reject, and the box must hide its text and
// refuse input methods; the testsupport checks pass by returning an empty string.
TEST(SysPassChk, CancelLeavesPassOKFalseAndTheBoxMasksItsText)
{
    int count = 0;
    frmQZ415_SysPass_Chk dlg(QStringLiteral("0"), count);
    dlg.show();
    EXPECT_EQ(testsupport::unnamedControls(&dlg), "");
    EXPECT_EQ(testsupport::cutTexts(&dlg), "");
    EXPECT_EQ(testsupport::largerThan(&dlg, 1280, 720), "");
    EXPECT_EQ(dlg.txtSysPass->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dlg.txtSysPass->testAttribute(Qt::WA_InputMethodEnabled));
    QTest::keyClicks(dlg.txtSysPass, QStringLiteral("0"));
    dlg.btnCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.PassOK());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// ---- change dialog -------------------------------------------------------

namespace {

// Acts on the check dialog as soon as it runs modally (it runs in a nested loop).
void whenCheckShows(std::function<void(frmQZ415_SysPass_Chk*)> act)
{
    // The timer has no parent, so deleteLater is what frees it; it is stopped before `act` runs so
    // that a nested loop inside `act` (a message box, say) cannot fire it again while the check
    // dialog is still the active modal widget. Polling every 5 ms is needed because the check runs
    // modally inside show().
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* chk = qobject_cast<frmQZ415_SysPass_Chk*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(chk);
        }
    });
    timer->start();
}

// setText plus a click of 확인 is enough here; key-by-key typing is covered by the check-dialog
// tests.
void enter(frmQZ415_SysPass_Chk* chk, const QString& text)
{
    chk->txtSysPass->setText(text);
    chk->btnOK->click();
}

// Holds everything the change dialog gets by reference: the record, the run-wide wrong count and a
// one-cell grid mirroring the record, so tests can see what the dialog changed.
struct RegFixture {
    QTemporaryDir dir;
    Spread grid{1, 1};
    QString sysPassword;
    int wrongCount = 0;
    int setterCalls = 0;

    explicit RegFixture(const QString& record) : sysPassword(record) { grid.setText(1, 1, record); }

    // The setter lambda captures `this`, so the fixture must outlive the dialog; in each test `f`
    // is declared before `reg` and is destroyed after it. setterCalls tells whether and how often
    // the dialog committed a new record.
    std::unique_ptr<frmQZ415_SysPass_Reg> make(const QString& folder)
    {
        return std::make_unique<frmQZ415_SysPass_Reg>(sysPassword, wrongCount, grid, folder, [this](const QString& r) {
            sysPassword = r;
            ++setterCalls;
        });
    }
};

} // namespace

TEST(SysPassReg, ChangeFromAPlainRecordSavesTheProtectedForm)
{
    RegFixture f(QStringLiteral("0"));
    auto reg = f.make(f.dir.path());
    EXPECT_EQ(reg->windowTitle(), QStringLiteral("비밀번호 변경"));
    whenCheckShows([](frmQZ415_SysPass_Chk* chk) { enter(chk, QStringLiteral("0")); });
    reg->show();
    // 확인 turns on only once the check has passed; waiting on it shows the nested check finished.
    ASSERT_TRUE(waitFor([&] { return reg->btnOK->isEnabled(); }, 10000));
    EXPECT_EQ(testsupport::unnamedControls(reg.get()), "");
    EXPECT_EQ(testsupport::cutTexts(reg.get()), "");
    EXPECT_EQ(testsupport::largerThan(reg.get(), 1280, 720), "");
    // The old password is never shown, not even its length.
    EXPECT_EQ(reg->lblOldPass->text(), frmQZ415_SysPass_Reg::oldPassMask());
    EXPECT_FALSE(reg->lblOldPass->text().contains(u'0'));

    QTest::keyClicks(reg->txtNewPass, QStringLiteral("new pass"));
    reg->btnOK->click();
    EXPECT_FALSE(reg->isVisible());
    EXPECT_EQ(reg->result(), QDialog::Accepted);

    EXPECT_EQ(f.setterCalls, 1);
    // The committed record is the protected form, and the grid cell matches it, so the in-memory
    // state and the file source agree.
    EXPECT_TRUE(LockPassword::isProtected(f.sysPassword));
    EXPECT_TRUE(LockPassword::verify(f.sysPassword, QStringLiteral("new pass")));
    EXPECT_EQ(f.grid.text(1, 1), f.sysPassword);

    // The file holds the record, never the password, and loads back.
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("QZ415_ID.INI"));
    // The raw file bytes must not contain the new password text anywhere.
    EXPECT_FALSE(testsupport::readFile(path).contains("new pass"));
    Spread loaded(1, 1);
    ASSERT_TRUE(loaded.loadGridFile(path));
    EXPECT_EQ(loaded.text(1, 1), f.sysPassword);

    // The new password opens the check; the old one no longer does.
    MessageBoxes::TestAnswers answers;
    int count = 0;
    // A fresh check built on the reloaded record: "0" is now one wrong entry (count 1, dialog
    // stays open) and "new pass" then opens it.
    frmQZ415_SysPass_Chk chk(loaded.text(1, 1), count);
    chk.show();
    chk.txtSysPass->setText(QStringLiteral("0"));
    chk.btnOK->click();
    EXPECT_FALSE(chk.PassOK());
    chk.txtSysPass->setText(QStringLiteral("new pass"));
    chk.btnOK->click();
    EXPECT_TRUE(chk.PassOK());
}

TEST(SysPassReg, AFailedCheckClosesItAndChangesNothing)
{
    MessageBoxes::TestAnswers answers;
    RegFixture f(QStringLiteral("0"));
    // With two earlier wrong entries, the single wrong entry "9" brings the shared count to three,
    // which closes the check and with it the change dialog.
    f.wrongCount = 2; // two wrong entries earlier in this run
    auto reg = f.make(f.dir.path());
    whenCheckShows([](frmQZ415_SysPass_Chk* chk) { enter(chk, QStringLiteral("9")); });
    reg->show();
    ASSERT_TRUE(waitFor([&] { return !reg->isVisible(); }, 10000));
    EXPECT_EQ(reg->result(), QDialog::Rejected);
    EXPECT_FALSE(reg->btnOK->isEnabled());
    EXPECT_EQ(countAsked(answers, kWrong), 1);
    EXPECT_EQ(f.wrongCount, 3);
    EXPECT_EQ(f.setterCalls, 0);
    EXPECT_EQ(f.grid.text(1, 1), QStringLiteral("0"));
    // No file is created when the check fails.
    EXPECT_FALSE(QFile::exists(QDir(f.dir.path()).filePath(QStringLiteral("QZ415_ID.INI"))));
}

TEST(SysPassReg, AFailedSaveIsToldAndLeavesThePasswordInForce)
{
    const QString oldRecord = LockPassword::makeRecord(QStringLiteral("old"));
    // The earlier QZ415_ID.INI, kept byte for byte.
    Spread earlierGrid(1, 1);
    earlierGrid.setText(1, 1, oldRecord);
    // Bytes of a previously saved file, written before each case, so a failed save can be compared
    // with it byte for byte.
    const QByteArray earlier = earlierGrid.gridFileBytes(true);

    struct Case {
        const char* label;
        faultfs::Fault fault; // readOnlyDir "*": the program folder
        bool folderIsAFile;
        const char* reason;
    };
    // Each case names the expected strerror text that the warning must carry after the standard
    // message.
    const Case cases[] = {
        {"path that is no folder", {}, true, "Not a directory"},
        {"disk full", {"write", "QZ415_ID.INI", "ENOSPC"}, false, "No space left on device"},
        {"disk full after a few bytes", {"write", "QZ415_ID.INI", "ENOSPC", 10}, false, "No space left on device"},
        {"flush fails", {"fdatasync", "QZ415_ID.INI", "EIO"}, false, "Input/output error"},
        {"read-only folder", faultfs::Fault::readOnly(QStringLiteral("*")), false, "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        QString folder = dir.path();
        // The program folder is made a regular file, so nothing can be created beneath it ("Not a
        // directory"); no earlier file exists in this case.
        if (c.folderIsAFile) {
            folder = QDir(dir.path()).filePath(QStringLiteral("file"));
            testsupport::writeFile(folder, "x");
        }
        const QString path = LockPassword::filePath(folder);
        if (!c.folderIsAFile)
            testsupport::writeFile(path, earlier);
        faultfs::Fault fault = c.fault;
        // The read-only folder is only known per case, so "*" is replaced here with that case's
        // folder.
        if (fault.readOnlyDir == QLatin1String("*"))
            fault.readOnlyDir = folder;

        MessageBoxes::TestAnswers answers;
        RegFixture f(oldRecord);
        auto reg = f.make(folder);
        whenCheckShows([](frmQZ415_SysPass_Chk* chk) { enter(chk, QStringLiteral("old")); });
        reg->show();
        ASSERT_TRUE(waitFor([&] { return reg->btnOK->isEnabled(); }, 10000));
        reg->txtNewPass->setText(QStringLiteral("new"));
        {
            // The scope limits the fault to the save triggered by this click; the check and later
            // reads run without it.
            faultfs::Scope scope(fault);
            reg->btnOK->click();
        }

        // Exactly one box, the warning: the check passed, so no wrong-password message is
        // expected.
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked[0].text,
                  WholeFile::failureText(QStringLiteral("비밀번호를 저장하지 못했습니다. 비밀번호는 바뀌지 않았습니다."),
                                         path, QString::fromUtf8(c.reason)));
        if (!c.folderIsAFile) {
            EXPECT_EQ(testsupport::readFile(path), earlier);
            // No dot-prefixed temporaries may be left in the folder after a failed save.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(
                          QRegularExpression(QStringLiteral("^\\."))),
                      QStringList());
        }
        EXPECT_EQ(f.setterCalls, 0);
        EXPECT_EQ(f.sysPassword, oldRecord);
        EXPECT_EQ(f.grid.text(1, 1), oldRecord);
        // After a failed save the dialog stays open, and the record, grid and setter are
        // untouched, so 취소 still yields Rejected.
        EXPECT_TRUE(reg->isVisible()); // the user may cancel or try again
        reg->btnCancel->click();
        EXPECT_EQ(reg->result(), QDialog::Rejected);
    }
}

// Keyboard sweep of the password check: no default button; Enter in the
// password box checks the entry as 확인 does (here an empty, wrong one) and
// presses no button.
TEST(SysPassChk, KeyboardSweepFindsNothing)
{
    int count = 0;
    MessageBoxes::TestAnswers answers;
    frmQZ415_SysPass_Chk dlg(QStringLiteral("0"), count);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(testsupport::keyboardSweep(&dlg), "");
    // The sweep's Enter in the empty box counts as one wrong entry, and one is below the closing
    // count of three, so the dialog stays open through the sweep.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(countAsked(answers, kWrong), 1);
}

// Keyboard sweep of the change dialog once its check has passed: no default
// button, Enter in the new-password box saves nothing and closes nothing.
TEST(SysPassReg, KeyboardSweepFindsNothing)
{
    // The check passes first so that the sweep runs against the enabled new-password form rather
    // than the nested check.
    RegFixture f(QStringLiteral("0"));
    auto reg = f.make(f.dir.path());
    whenCheckShows([](frmQZ415_SysPass_Chk* chk) { enter(chk, QStringLiteral("0")); });
    reg->show();
    ASSERT_TRUE(waitFor([&] { return reg->btnOK->isEnabled(); }, 10000));
    reg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(reg.get()));
    // A non-empty new password is typed so that any key that saved would have something to save;
    // setterCalls 0 and the absent file show none did.
    QTest::keyClicks(reg->txtNewPass, QStringLiteral("1234"));
    EXPECT_EQ(testsupport::keyboardSweep(reg.get()), "");
    EXPECT_EQ(f.setterCalls, 0);
    EXPECT_FALSE(QFile::exists(QDir(f.dir.path()).filePath(QStringLiteral("QZ415_ID.INI"))));
}
