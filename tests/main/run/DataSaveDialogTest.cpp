// Data-logging settings: the file as bytes, the refusals, the interval clamp,
// the run window's strip timer, and the folder chooser.

#include "Cp949.h"
#include "KeyboardSweep.h"
#include "DataLogger.h"
#include "HeldFolder.h"
#include "MessageBoxes.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_Set_DSave.h"
#include "frmSelectFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

QString cfg(const QTemporaryDir& d) { return DataLogger::cfgPath(d.path()); }

void fill(frmQZ415_Set_DSave& dlg, const QString& on, const QString& interval, const QString& unit,
          const QString& folder, const QString& prefix)
{
    dlg.cmbSave->setCurrentText(on);
    dlg.txtSaveInterval->setText(interval);
    dlg.cmbUnit->setCurrentText(unit);
    dlg.lblFolder->setText(folder);
    dlg.txtFName->setText(prefix);
}

TEST(DataSaveDialog, WritesTheFiveLinesAndAppliesThem)
{
    struct Case {
        QString on, interval, unit, prefix;
        qint64 seconds;
    };
    const Case cases[] = {
        {"Yes", "5", "분", "QZ", 300},
        {"Yes", "30", "초", "챔버", 30},
        {"No", "12", "초", "QZ415", 12},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        DataLogger logger(dir.path());
        frmQZ415_Set_DSave dlg(dir.path(), logger);
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("데이터"));
        fill(dlg, c.on, c.interval, c.unit, folder, c.prefix);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(readFile(cfg(dir)), Cp949::encode(c.on + "\r\n" + c.interval + "\r\n" + c.unit + "\r\n" + folder +
                                                    "\r\n" + c.prefix + "\r\n"));
        EXPECT_EQ(logger.SaveDataOn, c.on);
        EXPECT_EQ(logger.intervalSeconds(), c.seconds);
        EXPECT_EQ(logger.SaveFolder, folder);
        EXPECT_EQ(logger.dataFilePath(7), QDir(folder).filePath(c.prefix + "_007.DAT"));

        // The start-up reader takes back what the dialog wrote.
        DataLogger again(dir.path());
        again.LoadSaveDataCfg();
        EXPECT_EQ(again.SaveIntervalUnit, c.unit);
        EXPECT_EQ(again.SaveFilePrefix, c.prefix);
    }
}

TEST(DataSaveDialog, OpensFromTheFileOrFromTheSettingsInMemory)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    {
        frmQZ415_Set_DSave dlg(dir.path(), logger); // no file: the start-up defaults
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("데이터 저장 설정"));
        EXPECT_EQ(dlg.cmbSave->currentText(), QStringLiteral("No"));
        EXPECT_EQ(dlg.txtSaveInterval->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg.cmbUnit->currentText(), QStringLiteral("분"));
        EXPECT_EQ(dlg.lblFolder->text(), dir.path());
        EXPECT_EQ(dlg.txtFName->text(), QStringLiteral("QZ415"));
        EXPECT_EQ(dlg.cmbSave->count(), 2);
        EXPECT_EQ(dlg.cmbUnit->itemText(0), QStringLiteral("초"));
        if (qEnvironmentVariableIsSet("QZ415_SCREENSHOT_DIR")) {
            dlg.show();
            dlg.grab().save(QDir(qEnvironmentVariable("QZ415_SCREENSHOT_DIR")).filePath("datasave.png"));
            frmSelectFolder chooser(dir.path());
            chooser.show();
            chooser.grab().save(QDir(qEnvironmentVariable("QZ415_SCREENSHOT_DIR")).filePath("chooser.png"));
        }
    }
    writeFile(cfg(dir), Cp949::encode(QStringLiteral("Maybe\r\n7\r\n시\r\n/data\r\nP\r\n")));
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    EXPECT_EQ(dlg.cmbSave->currentText(), QStringLiteral("Maybe"));
    EXPECT_EQ(dlg.txtSaveInterval->text(), QStringLiteral("7"));
    EXPECT_EQ(dlg.cmbUnit->currentText(), QStringLiteral("시"));
    EXPECT_EQ(dlg.lblFolder->text(), QStringLiteral("/data"));
    EXPECT_EQ(dlg.txtFName->text(), QStringLiteral("P"));
}

// The interval takes whole numbers only and is brought within 1..60 when the
// entry ends, never while typed: "10", two Backspaces and "30" is 30.
TEST(DataSaveDialog, IntervalIsAWholeNumberClampedWhenTheEntryEnds)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    struct Case {
        const char* keys; // "\b" is Backspace
        const char* whileTyped;
        const char* ended;
    };
    // A decimal is rounded half to even; a text that is no number is dropped
    // for the interval shown before it.
    const Case cases[] = {{"10\b\b30", "30", "30"}, {"0", "0", "1"},     {"75", "75", "60"},
                          {"\babc", "abc", "60"},     {"5.5", "5.5", "6"}, {"2.5", "2.5", "2"},
                          {"1e2", "1e2", "2"},        {"-3", "-3", "1"},   {"\b", "", "1"},
                          {"12", "12", "12"}};
    for (const Case& c : cases) {
        dlg.txtSaveInterval->setFocus();
        dlg.txtSaveInterval->selectAll();
        for (QChar k : QString::fromUtf8(c.keys)) {
            if (k == u'\b')
                QTest::keyClick(dlg.txtSaveInterval, Qt::Key_Backspace);
            else
                QTest::keyClicks(dlg.txtSaveInterval, QString(k));
        }
        EXPECT_EQ(dlg.txtSaveInterval->text(), QString::fromUtf8(c.whileTyped)) << c.keys;
        QTest::keyClick(dlg.txtSaveInterval, Qt::Key_Return);
        EXPECT_EQ(dlg.txtSaveInterval->text(), QString::fromUtf8(c.ended)) << c.keys;
    }
}

// The dialog destroyed while its interval box has the focus and an entry:
// the interval check, a slot of the dialog, does not run on what is left of it.
TEST(DataSaveDialog, DestroyedWithTheFocusInTheIntervalBoxRunsNoCheck)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    auto dlg = std::make_unique<frmQZ415_Set_DSave>(dir.path(), logger);
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QLineEdit* box = dlg->txtSaveInterval;
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("75"));
    QStringList checked; // the check would clamp 75 to 60
    QObject::connect(box, &QLineEdit::textChanged, [&checked](const QString& text) { checked << text; });
    dlg.reset();
    EXPECT_EQ(checked, QStringList());
}

// The mouse wheel over the unit list changes it only while it has the focus the user gave it.
TEST(DataSaveDialog, WheelChangesTheUnitOnlyWithTheFocus)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.txtSaveInterval->setFocus();
    dlg.cmbUnit->setCurrentIndex(0);
    const auto wheel = [&] {
        const QPointF at(dlg.cmbUnit->width() / 2.0, dlg.cmbUnit->height() / 2.0);
        QWheelEvent event(at, dlg.cmbUnit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(dlg.cmbUnit, &event);
    };
    wheel();
    EXPECT_EQ(dlg.cmbUnit->currentIndex(), 0);
    dlg.cmbUnit->setFocus(Qt::TabFocusReason);
    wheel();
    EXPECT_EQ(dlg.cmbUnit->currentIndex(), 1);
}

// The data-save dialog and its folder chooser, each just opened: the wheel
// at once over each list, and over each list the user did not give the
// focus, changes nothing.
TEST(DataSaveDialog, TheWheelTurnsNoListTheUserDidNotFocus)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    frmSelectFolder chooser(dir.path());
    for (QWidget* w : std::initializer_list<QWidget*>{&dlg, &chooser}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_FALSE(testsupport::listsOf(w).isEmpty());
        EXPECT_EQ(testsupport::wheelAtOnceOverEveryList(w), "");
        EXPECT_EQ(testsupport::wheelOnEveryList(w), "");
        w->hide();
    }
}

// The interval from a file opens, is saved and is used as the whole number
// within 1..60 the logger counts: with logging on never 0 (every tick), and
// an old file's 5.5 is 6 in the box, the file and the logger alike.
TEST(DataSaveDialog, IntervalFromAFileIsTheWholeNumberInUse)
{
    const QPair<QByteArray, int> cases[] = {{"0", 1}, {"5.5", 6}, {"75", 60}};
    for (const auto& [inFile, used] : cases) {
        QTemporaryDir dir;
        DataLogger logger(dir.path());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("CFG")));
        writeFile(cfg(dir), "Yes\r\n" + inFile + "\r\n\xc3\xca\r\n/tmp\r\nQZ\r\n");
        frmQZ415_Set_DSave dlg(dir.path(), logger);
        EXPECT_EQ(dlg.txtSaveInterval->text(), QString::number(used)) << inFile.constData();
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(logger.SaveInterval, used) << inFile.constData();
        EXPECT_EQ(readFile(cfg(dir)).split('\n').value(1), QByteArray::number(used) + "\r") << inFile.constData();
    }
}

TEST(DataSaveDialog, RefusesBeforeWriting)
{
    struct Case {
        const char* label;
        QString folder, prefix, message;
    };
    const QString unsafe = QStringLiteral("파일명에는 경로 문자(/, \\)나 \"..\"를 넣을 수 없습니다.");
    const Case cases[] = {
        {"no folder", "", "", "저장폴더를 선택하시오."},
        {"folder tested first", "", "QZ", "저장폴더를 선택하시오."},
        {"no file name", "/tmp", "", "파일명을 입력하시오."},
        {"slash", "/tmp", "a/b", unsafe},
        {"backslash", "/tmp", "a\\b", unsafe},
        {"dot dot", "/tmp", "..", unsafe},
        {"dot dot inside", "/tmp", "x..y", unsafe},
        {"line break in the folder", "/tmp/a\nb", "QZ", "줄바꿈 문자가 든 설정은 저장할 수 없습니다."},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        DataLogger logger(dir.path());
        frmQZ415_Set_DSave dlg(dir.path(), logger);
        fill(dlg, "Yes", "5", "초", c.folder, c.prefix);
        MessageBoxes::TestAnswers answers;
        dlg.show();
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 1u) << c.label;
        EXPECT_EQ(answers.asked[0].text, c.message) << c.label;
        EXPECT_TRUE(dlg.isVisible()) << c.label;
        EXPECT_FALSE(QFile::exists(cfg(dir))) << c.label;
        EXPECT_EQ(logger.SaveDataOn, QStringLiteral("No")) << c.label;
    }
}

// A SaveData.INI that cannot be written: told with the path, the settings in
// force stay, the run window is not told.
TEST(DataSaveDialog, UnwritableFileKeepsTheSettingsInForce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("CFG/SaveData.INI")));
    DataLogger logger(dir.path());
    QTimer strip;
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    dlg.setCallWin(QStringLiteral("frmQZ415_RunSimple"), &strip);
    fill(dlg, "Yes", "5", "초", "/tmp", "QZ");
    MessageBoxes::TestAnswers answers;
    dlg.show();
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(answers.asked[0].text.contains(cfg(dir)));
    EXPECT_EQ(logger.SaveDataOn, QStringLiteral("No"));
    EXPECT_EQ(logger.SaveFilePrefix, QStringLiteral("QZ415"));
    EXPECT_FALSE(strip.isActive());
    EXPECT_TRUE(dlg.isVisible());
}

TEST(DataSaveDialog, OkStartsTheStripTimerOfTheRunWindowThatOpenedIt)
{
    struct Case {
        QString caller;
        bool started;
    };
    for (const Case& c : {Case{"frmQZ415_RunSimple", true}, Case{"frmQZ415_RunMulti", true},
                          Case{"frmSomethingElse", false}, Case{"", false}}) {
        QTemporaryDir dir;
        DataLogger logger(dir.path());
        QTimer strip;
        strip.setSingleShot(true);
        strip.setInterval(50);
        frmQZ415_Set_DSave dlg(dir.path(), logger);
        dlg.setCallWin(c.caller, &strip);
        EXPECT_EQ(dlg.lblCallWin->text(), c.caller);
        EXPECT_TRUE(dlg.lblCallWin->isHidden());
        fill(dlg, "Yes", "5", "초", "/tmp", "QZ");
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(strip.isActive(), c.started) << c.caller.toStdString();
    }
}

// Two OKs (two dialogs) while another program holds the CFG folder, the second pressed during the first one's
// wait: let go, SaveData.INI ends with the second dialog's settings, which are also the ones in force, and both
// dialogs close; held past the limit, each dialog tells the user, and the file and the settings stay.
TEST(DataSaveDialog, TwoSavesDuringOneWaitEndWithTheLaterOne)
{
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held past the limit");
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("CFG")));
        const QByteArray earlier = "No\r\n10\r\n초\r\n/tmp\r\nQZ415\r\n";
        ASSERT_TRUE(writeFile(cfg(dir), earlier));
        DataLogger logger(dir.path());
        frmQZ415_Set_DSave first(dir.path(), logger), second(dir.path(), logger);
        fill(first, "Yes", "5", "초", "/tmp", "FIRST");
        fill(second, "Yes", "7", "분", "/tmp", "SECOND");
        first.show();
        second.show();
        testsupport::HeldFolder other(QDir(dir.path()).filePath(QStringLiteral("CFG")));
        ASSERT_TRUE(other.held());
        WholeFile::setLockWaitMs(letGo ? 20000 : 1000);
        MessageBoxes::TestAnswers answers;
        QTimer::singleShot(200, &second, [&] { QTest::mouseClick(second.btnOK, Qt::LeftButton); });
        if (letGo)
            QTimer::singleShot(500, &second, [&] { other.release(); });
        QTest::mouseClick(first.btnOK, Qt::LeftButton);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return letGo ? !second.isVisible() : answers.asked.size() >= 2; }, 20000));
        if (letGo) {
            EXPECT_EQ(readFile(cfg(dir)), Cp949::encode(QStringLiteral("Yes\r\n7\r\n분\r\n/tmp\r\nSECOND\r\n")));
            EXPECT_EQ(logger.SaveFilePrefix, QStringLiteral("SECOND"));
            EXPECT_EQ(logger.intervalSeconds(), 420);
            EXPECT_EQ(first.result(), QDialog::Accepted);
            EXPECT_EQ(second.result(), QDialog::Accepted);
            EXPECT_TRUE(answers.asked.empty());
        } else {
            EXPECT_EQ(readFile(cfg(dir)), earlier);
            EXPECT_EQ(logger.SaveDataOn, QStringLiteral("No"));
            ASSERT_EQ(answers.asked.size(), 2u);
            for (const auto& a : answers.asked)
                EXPECT_EQ(a.text, WholeFile::failureText(
                                      QStringLiteral("데이터 저장 설정을 저장하지 못했습니다. 설정은 바뀌지 않았습니다."),
                                      cfg(dir), WholeFile::busyReason()));
            EXPECT_TRUE(first.isVisible());
            EXPECT_TRUE(second.isVisible());
        }
    }
    WholeFile::setLockWaitMs(30000);
}

TEST(DataSaveDialog, CancelChangesNothing)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    fill(dlg, "Yes", "5", "초", "/tmp", "QZ");
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(cfg(dir)));
    EXPECT_EQ(logger.SaveDataOn, QStringLiteral("No"));
}

TEST(FolderChooser, WalksExistingFoldersAndGivesTheChosenOne)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("b/inner"));
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    writeFile(QDir(dir.path()).filePath(QStringLiteral("file.txt")), "x");
    // A link to a device (the simulator's line) is no folder either.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), QDir(dir.path()).filePath(QStringLiteral("line.tty"))));

    frmSelectFolder chooser(dir.path());
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("폴더 선택"));
    EXPECT_EQ(chooser.lblFolder->text(), dir.path());
    QStringList items;
    for (int i = 0; i < chooser.Dir1->count(); ++i)
        items << chooser.Dir1->item(i)->text();
    EXPECT_EQ(items, QStringList({"..", "a", "b"}));
    EXPECT_EQ(frmSelectFolder::driveRoots().mid(0, 2), QStringList({"/", QDir::homePath()}));

    emit chooser.Dir1->itemActivated(chooser.Dir1->item(2)); // into b
    EXPECT_EQ(chooser.lblFolder->text(), QDir(dir.path()).filePath("b"));
    emit chooser.Dir1->itemActivated(chooser.Dir1->item(0)); // back up
    EXPECT_EQ(chooser.path(), dir.path());

    chooser.Drive1->setCurrentIndex(0);
    emit chooser.Drive1->activated(0); // the root folder
    EXPECT_EQ(chooser.path(), QStringLiteral("/"));
    EXPECT_NE(chooser.Dir1->item(0)->text(), QStringLiteral(".."));

    chooser.setPath(QDir(dir.path()).filePath("a"));
    QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
    EXPECT_EQ(chooser.chosenFolder(), QDir(dir.path()).filePath("a"));

    // A start folder that does not exist opens at its nearest parent.
    frmSelectFolder missing(QDir(dir.path()).filePath("gone/deeper"));
    EXPECT_EQ(missing.path(), dir.path());
}

// Enter on a folder of the list enters it, two levels deep from the
// keyboard; the chooser stays open until 확인.
TEST(FolderChooser, EnterOnAFolderEntersIt)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("b/inner"));
    frmSelectFolder chooser(dir.path());
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    chooser.Dir1->setFocus();
    for (const char* folder : {"b", "inner"}) {
        const QList<QListWidgetItem*> found = chooser.Dir1->findItems(QString::fromLatin1(folder), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << folder;
        chooser.Dir1->setCurrentItem(found.first());
        QTest::keyClick(chooser.Dir1, Qt::Key_Return);
        ASSERT_TRUE(chooser.isVisible()) << folder;
    }
    EXPECT_EQ(chooser.path(), QDir(dir.path()).filePath(QStringLiteral("b/inner")));
    QTest::mouseClick(chooser.btnOK, Qt::LeftButton);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.chosenFolder(), QDir(dir.path()).filePath(QStringLiteral("b/inner")));
}

TEST(FolderChooser, StartsAtTheShownFolder)
{
    QTemporaryDir dir;
    DataLogger logger(dir.path());
    frmQZ415_Set_DSave dlg(dir.path(), logger);
    EXPECT_EQ(dlg.chooserStart(), dir.path());
    dlg.lblFolder->setText(QStringLiteral("/no/such/folder"));
    const QString data = QDir::home().filePath(QStringLiteral("QZ415_DATA"));
    EXPECT_EQ(dlg.chooserStart(), QFileInfo(data).isDir() ? data : QDir::homePath());
}

} // namespace
