// Run-mode dialog: the file it writes as bytes, its refusals, and what OK
// does to the device list and the current device.

#include "CutTexts.h"
#include "Cp949.h"
#include "ErrLog.h"
#include "KeyboardSweep.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_Set_Multi.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Path of the run file inside the test's temporary folder.
QString runIni(const QTemporaryDir& d) { return QDir(d.path()).filePath(QStringLiteral("CFG/Run.INI")); }

// The whole file: mode word, number, then rows 1..999 with the given rows marked.
QByteArray runIniBytes(const QString& mode, const QString& number, const QMap<int, QString>& marked)
{
    // The mode word and the device number are each CP949-encoded and end in CRLF, ahead of the 999
    // rows.
    QByteArray b = Cp949::encode(mode) + "\r\n" + Cp949::encode(number) + "\r\n";
    for (int r = 1; r <= 999; ++r)
        b += marked.contains(r) ? "O\t" + Cp949::encode(marked[r]) + "\r\n" : QByteArray("X\t\r\n");
    return b;
}

TEST(RunModeDialog, SingleModeFile)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    // The dialog opens in single mode, with the multi frame disabled.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("운전 설정"));
    EXPECT_TRUE(dlg.optRunMode[0]->isChecked());
    EXPECT_FALSE(dlg.fraMulti->isEnabled());
    dlg.txtMC_No->setText(QStringLiteral("007"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(readFile(runIni(dir)), runIniBytes(QStringLiteral("단독운전"), QStringLiteral("007"), {}));
    // The typed "007" becomes device 7, while the status grid and label keep the text "007" as
    // typed.
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{7});
    EXPECT_FALSE(main.devices().MultiMode);
    EXPECT_EQ(main.store().sprdStatus.text(1, 1), QStringLiteral("007"));
    EXPECT_EQ(main.lblMC_No->text(), QStringLiteral("007"));
    EXPECT_EQ(main.panelText(5), QStringLiteral("단독운전"));
    // Menu button 17 is hidden in single mode and shown in multi mode.
    EXPECT_TRUE(main.btnMenu[17]->isHidden());
    EXPECT_EQ(main.engine().CurrentDevice, 7);
}

// 확인 by its access key commits the cell editor still open before it
// reads the list: "O" typed for device 5 counts.
TEST(RunModeDialog, AltOCommitsTheOpenCellEditorFirst)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Multi mode enables the device grid.
    dlg.optRunMode[1]->setChecked(true);
    QTableView* view = dlg.sprdList->dataView();
    view->setFocus();
    // Model row 4, column 1 is the mark cell of grid row 5, that is, device 5.
    view->setCurrentIndex(view->model()->index(4, 1));
    // Typing opens the cell editor, and "O" stays uncommitted inside it.
    QTest::keyClicks(view, QStringLiteral("O"));
    // Alt+O is the access key of 확인.
    QTest::keyClick(&dlg, Qt::Key_O, Qt::AltModifier);
    // The result is polled because the accept arrives through the event loop.
    QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{5});
}

TEST(RunModeDialog, MultiListFileAndDeviceList)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    // The number box takes its text from the main label, so the file's number line is "1".
    main.lblMC_No->setText(QStringLiteral("1"));
    frmQZ415_Set_Multi dlg(main);
    dlg.optRunMode[1]->setChecked(true);
    EXPECT_TRUE(dlg.fraMulti->isEnabled());
    EXPECT_FALSE(dlg.fraSingle->isEnabled());
    Spread& grid = dlg.sprdList->spread();
    EXPECT_EQ(grid.maxRows(), 999);
    EXPECT_EQ(dlg.sprdList->headerText(0, 0), QStringLiteral("기기번호"));
    // Texts are set by (column, row): column 1 holds the mark and column 2 the text.
    grid.setText(1, 3, QStringLiteral("O"));
    grid.setText(2, 3, QStringLiteral("챔버 3"));
    grid.setText(1, 10, QStringLiteral("O"));
    grid.setText(1, 250, QStringLiteral("O"));
    grid.setText(2, 250, QStringLiteral("last"));
    grid.setText(1, 4, QStringLiteral("o")); // small o and zero do not count
    grid.setText(1, 5, QStringLiteral("0"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    QByteArray expected = runIniBytes(QStringLiteral("멀티운전"), QStringLiteral("1"),
                                      {{3, QStringLiteral("챔버 3")}, {10, QString()}, {250, QStringLiteral("last")}});
    // Split on LF, index 0 is the mode, index 1 the number, and row r sits at index r + 1. Each
    // piece keeps its CR.
    QList<QByteArray> lines = expected.split('\n');
    // Rows 4 and 5 are written with their marks as typed, though they do not count as marked.
    lines[5] = "o\t\r"; // row 4
    lines[6] = "0\t\r"; // row 5
    EXPECT_EQ(readFile(runIni(dir)), lines.join('\n'));
    // 2 header lines plus 999 rows make 1001.
    EXPECT_EQ(readFile(runIni(dir)).count("\r\n"), 1001);

    const DeviceList& list = main.devices();
    EXPECT_TRUE(list.MultiMode);
    // Only an exact "O" marks a device, and the devices come in row order.
    EXPECT_EQ(list.DeviceNumbers, QVector<int>({3, 10, 250}));
    // Texts line up with the numbers: row 10 had no text, so its entry is empty.
    EXPECT_EQ(list.DeviceTexts, QStringList({QStringLiteral("챔버 3"), QString(), QStringLiteral("last")}));
    EXPECT_EQ(list.LastDevIndex(), 2);
    // The status grid gets one row per listed device, and its third row shows 250.
    ASSERT_EQ(main.store().sprdStatus.maxRows(), 3);
    EXPECT_EQ(main.store().sprdStatus.text(1, 3), QStringLiteral("250"));
    EXPECT_EQ(main.panelText(5), QStringLiteral("멀티운전"));
    EXPECT_FALSE(main.btnMenu[17]->isHidden());
    EXPECT_EQ(main.btnMenu[2]->width(), 975 / 15);
    EXPECT_EQ(main.lblMC_No->text(), QStringLiteral("1")); // unchanged in multi mode

    // The dialog opens again with what it wrote.
    frmQZ415_Set_Multi again(main);
    // Opening the dialog again reads back the file it wrote. A lowercase "o" stays as written, and
    // row 999 reads "X".
    EXPECT_TRUE(again.optRunMode[1]->isChecked());
    EXPECT_EQ(again.sprdList->spread().text(2, 3), QStringLiteral("챔버 3"));
    EXPECT_EQ(again.sprdList->spread().text(1, 4), QStringLiteral("o"));
    EXPECT_EQ(again.sprdList->spread().text(1, 999), QStringLiteral("X"));
    // A screenshot is saved only when the variable names a folder.
    if (qEnvironmentVariableIsSet("QZ415_SCREENSHOT_DIR")) {
        again.show();
        again.grab().save(QDir(qEnvironmentVariable("QZ415_SCREENSHOT_DIR")).filePath("runmode.png"));
    }
}

// Refusals: a message, the dialog stays open, nothing is written or applied.
TEST(RunModeDialog, RefusesEntriesBeforeWritingAnything)
{
    // row 0 fills no grid row. An empty message means the text must only contain the row number.
    struct Case {
        const char* label;
        bool multi;
        QString number;
        int row;
        QString mark, text;
        QString message;
    };
    const QString noDevice = QStringLiteral("사용여부에 O 표시된 기기번호가 존재하지 않습니다.");
    const QString badNumber = QStringLiteral("기기번호를 입력하시오.(1 ~ 999)");
    // The first four cases are refused with fixed messages. The last four put TAB, LF or CR, the
    // characters the file uses as separators, into a mark or text; this is refused even in an
    // unused row.
    const Case cases[] = {
        {"multi without O", true, "1", 0, {}, {}, noDevice},
        {"single empty", false, "", 0, {}, {}, badNumber},
        {"single 0", false, "0", 0, {}, {}, badNumber},
        {"single 000", false, "000", 0, {}, {}, badNumber},
        {"tab in a text", true, "1", 7, "O", "a\tb", {}},
        {"line feed in a text", true, "1", 7, "O", "a\nb", {}},
        {"carriage return in a mark", false, "5", 7, "X\r", "", {}},
        {"tab in an unused row", false, "5", 9, "X", "\t", {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        frmQZ415_Main main(dir.path());
        frmQZ415_Set_Multi dlg(main);
        dlg.optRunMode[c.multi ? 1 : 0]->setChecked(true);
        dlg.txtMC_No->setText(c.number);
        if (c.row > 0) {
            dlg.sprdList->spread().setText(1, c.row, c.mark);
            dlg.sprdList->spread().setText(2, c.row, c.text);
        }
        // answers records each message box the dialog raises, so the test can count them.
        MessageBoxes::TestAnswers answers;
        // The dialog is shown so that staying visible proves it did not close.
        dlg.show();
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 1u) << c.label;
        if (c.message.isEmpty())
            EXPECT_TRUE(answers.asked[0].text.contains(QString::number(c.row))) << c.label;
        else
            EXPECT_EQ(answers.asked[0].text, c.message) << c.label;
        EXPECT_TRUE(dlg.isVisible()) << c.label;
        EXPECT_FALSE(QFile::exists(runIni(dir))) << c.label;
        // The device list in force before the dialog, {1}, is left as it was.
        EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{1}) << c.label;
    }
}

// A Run.INI that cannot be written: the user is told with the path, the
// list in force stays.
TEST(RunModeDialog, UnwritableFileKeepsTheListInForce)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    // A folder at the file's path makes writing the file fail.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("CFG/Run.INI"))); // a folder in the file's place
    frmQZ415_Set_Multi dlg(main);
    dlg.txtMC_No->setText(QStringLiteral("12"));
    MessageBoxes::TestAnswers answers;
    dlg.show();
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    ASSERT_EQ(answers.asked.size(), 1u);
    // The message must contain the file's full path.
    EXPECT_TRUE(answers.asked[0].text.contains(runIni(dir))) << answers.asked[0].text.toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{1});
    EXPECT_EQ(main.store().sprdStatus.text(1, 1), QStringLiteral("1"));
    // The failure is also logged under "Put_RunCFG".
    EXPECT_TRUE(readFile(ErrLog::filePath(dir.path())).contains("Put_RunCFG"));
}

// One reader for the dialog and start-up: a line without a TAB is skipped,
// rows past the file keep "X", an unknown mode word reads as single mode.
TEST(RunModeDialog, ReadsTheFileWithTheStartUpRules)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("CFG"));
    // The line "O" has no TAB, so it is skipped but still uses up row 2. "X\tC" becomes row 3, and
    // "O\tD\textra" becomes row 4 with the text "D".
    writeFile(runIni(dir), Cp949::encode(QStringLiteral("멀티운전\r\n42\r\nO\tA\r\nO\r\nX\tC\r\nO\tD\textra\r\n")));
    frmQZ415_Main main(dir.path());
    // Start-up reads the same file as devices 1 and 4.
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>({1, 4}));
    frmQZ415_Set_Multi dlg(main);
    EXPECT_TRUE(dlg.optRunMode[1]->isChecked());
    EXPECT_EQ(dlg.txtMC_No->text(), QStringLiteral("42"));
    const Spread& g = dlg.sprdList->spread();
    const QStringList marks = {g.text(1, 1), g.text(1, 2), g.text(1, 3), g.text(1, 4), g.text(1, 5)};
    // Row 5 lies past the file's lines and keeps "X".
    EXPECT_EQ(marks, QStringList({"O", "X", "X", "O", "X"}));
    EXPECT_EQ(g.text(2, 4), QStringLiteral("D"));
    // Parsing the dialog's own contents gives the same two devices.
    EXPECT_EQ(DeviceList::runModeOf(dlg.contents()).devices.size(), 2);

    // The mode word is unknown, so the file opens in single mode.
    writeFile(runIni(dir), "whatever\r\n12\r\n");
    frmQZ415_Set_Multi other(main);
    EXPECT_TRUE(other.optRunMode[0]->isChecked());
}

TEST(RunModeDialog, CurrentDeviceStaysInTheList)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    struct Case {
        QString number;
        int expected;
        bool flagsCleared;
    };
    for (const Case& c : {Case{QStringLiteral("5"), 5, false}, Case{QStringLiteral("8"), 8, true}}) {
        // These are reset on each pass, because the previous pass may have changed them.
        main.engine().CurrentDevice = 5;
        main.engine().PatternReceived.fill(true);
        main.engine().NameReceived.fill(true);
        frmQZ415_Set_Multi dlg(main);
        dlg.txtMC_No->setText(c.number);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(main.engine().CurrentDevice, c.expected);
        // Keeping device 5 leaves the received flags as they were. Switching to 8 clears them and
        // makes 8 current.
        EXPECT_EQ(main.engine().PatternReceived[299], !c.flagsCleared);
        EXPECT_EQ(main.engine().NameReceived[0], !c.flagsCleared);
    }
}

TEST(RunModeDialog, CancelChangesNothing)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    dlg.txtMC_No->setText(QStringLiteral("9"));
    // Cancel rejects the dialog: no file is written and the list {1} stays.
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(runIni(dir)));
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{1});
}

TEST(RunModeDialog, FitsTheScreenAndShowsItsTextsWhole)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    dlg.show();
    // An empty string means no widget exceeds 1280×720 and no text is cut.
    EXPECT_EQ(testsupport::largerThan(&dlg, 1280, 720), "");
    EXPECT_EQ(testsupport::cutTexts(&dlg), "");
}

// Enter in the device grid commits the cell and then moves down; it never
// applies the list: only 확인 writes CFG/Run.INI.
TEST(RunModeDialog, EnterInTheGridCommitsAndMovesOnlyOkApplies)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The click lands 6 px from the left edge, on the radio button's indicator.
    QTest::mouseClick(dlg.optRunMode[1], Qt::LeftButton, {}, QPoint(6, dlg.optRunMode[1]->height() / 2));
    ASSERT_TRUE(dlg.sprdList->isEnabled());
    QTableView* view = dlg.sprdList->dataView();
    // This clicks the mark cell of row 1, device 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    testsupport::typeKeys(view, QStringLiteral("O"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // commits
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // moves down
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(runIni(dir)));
    // After the second Enter the current cell is the mark cell of row 2.
    EXPECT_EQ(view->currentIndex(), view->model()->index(1, 1));
    testsupport::typeKeys(view, QStringLiteral("O"));
    // This Enter only commits the second "O"; the dialog stays open and no file exists yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(runIni(dir)));

    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    // Rows 1 and 2 are marked with empty texts, and the number stays "1".
    EXPECT_EQ(readFile(runIni(dir)), runIniBytes(QStringLiteral("멀티운전"), QStringLiteral("1"), {{1, ""}, {2, ""}}));
}

// Keyboard sweep: no default button, Enter in the number box stays there,
// keys on the row headers change nothing.
TEST(RunModeDialog, EnterAndKeysOnCellsThatTakeNoEntrySetOffNothing)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    frmQZ415_Set_Multi dlg(main);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // An empty string means the dialog has no default button, and Enter in every box set off
    // nothing.
    EXPECT_EQ(testsupport::defaultButtons(&dlg), "");
    EXPECT_EQ(testsupport::enterInEveryBox(&dlg), "");
    // Multi mode enables the grid so that its read-only cells can be reached.
    QTest::mouseClick(dlg.optRunMode[1], Qt::LeftButton, {}, QPoint(6, dlg.optRunMode[1]->height() / 2));
    EXPECT_EQ(testsupport::keyOnEveryReadOnlyCell(&dlg), "");
    EXPECT_FALSE(QFile::exists(runIni(dir)));
}

} // namespace
