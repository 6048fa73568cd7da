// Operation history viewer: the listed files, the table, and deletions
// written as bytes, also while the program appends to the same file.

#include "Cp949.h"
#include "FaultInjection.h"
#include "HeldFolder.h"
#include "HistoryWriter.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_History.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using testsupport::readFile;
using testsupport::waitFor;
using testsupport::writeFile;

namespace {

QString histFile(const QTemporaryDir& d, const QString& name)
{
    return QDir(d.path()).filePath(QStringLiteral("동작이력/") + name);
}

// n history lines "2024-01-01 00:00:0k<TAB>event k".
QByteArray lines(int from, int to)
{
    QByteArray b;
    for (int k = from; k <= to; ++k)
        b += "2024-01-01 00:00:" + QByteArray::number(k).rightJustified(2, '0') + "\tevent " + QByteArray::number(k) +
             "\r\n";
    return b;
}

void writeHistory(const QTemporaryDir& d, const QString& name, const QByteArray& bytes)
{
    QDir(d.path()).mkpath(QStringLiteral("동작이력"));
    ASSERT_TRUE(writeFile(histFile(d, name), bytes));
}

void select(frmQZ415_History& w, int first, int last)
{
    QTableView* v = w.sprdHistory->dataView();
    v->clearSelection();
    v->selectionModel()->select(QItemSelection(v->model()->index(first - 1, 0), v->model()->index(last - 1, 2)),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST(HistoryViewer, ListsOnlyHistoryFileNames)
{
    QTemporaryDir dir;
    for (const char* name : {"H001.USE", "H010.USE", "H002.USE", "H005.use", "h003.USE", "H04.USE", "H0001.USE",
                             "X001.USE", "H00A.USE", "H006.USE.bak"})
        writeHistory(dir, QString::fromLatin1(name), lines(1, 1));
    frmQZ415_History w(dir.path());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("동작이력"));
    EXPECT_EQ(w.listedDevices(), QStringList({"001", "002", "005", "010"}));
    const Spread& list = w.sprdList->spread();
    ASSERT_EQ(list.maxRows(), 4);
    EXPECT_EQ(list.text(1, 3), QStringLiteral("005"));
    // The first device is shown at once.
    EXPECT_EQ(w.lblMC_No->text(), QStringLiteral("001"));
    EXPECT_EQ(w.sprdHistory->spread().maxRows(), 1);

    // A file named in another case of "USE" is read under its own name.
    emit w.sprdList->buttonClicked(1, 3);
    EXPECT_EQ(w.lblMC_No->text(), QStringLiteral("005"));
    EXPECT_TRUE(w.lblFName->text().endsWith(QStringLiteral("H005.use")));
    EXPECT_EQ(w.sprdHistory->spread().text(2, 1), QStringLiteral("event 1"));
}

TEST(HistoryViewer, NoFolderMakesItAndShowsNothing)
{
    QTemporaryDir dir;
    MessageBoxes::TestAnswers answers;
    frmQZ415_History w(dir.path());
    EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("동작이력")));
    EXPECT_EQ(w.sprdList->spread().maxRows(), 0);
    EXPECT_EQ(w.sprdHistory->spread().maxRows(), 0);
    // With no device chosen nothing is asked and nothing written.
    QTest::mouseClick(w.btnDelAll, Qt::LeftButton);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_TRUE(QDir(w.historyFolder()).entryList(QDir::Files).isEmpty());
}

TEST(HistoryViewer, DeletesChosenRows)
{
    QTemporaryDir dir;
    writeHistory(dir, "H007.USE", lines(1, 10));
    frmQZ415_History w(dir.path());
    MessageBoxes::TestAnswers answers;
    select(w, 3, 5);
    int first = 0, last = 0;
    ASSERT_TRUE(w.selectedRows(&first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
    w.mEditDel->trigger();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].title, QStringLiteral("삭제 확인"));
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("삭제할까요?"));
    EXPECT_EQ(readFile(histFile(dir, "H007.USE")), lines(1, 2) + lines(6, 10));
    const Spread& g = w.sprdHistory->spread();
    ASSERT_EQ(g.maxRows(), 7);
    EXPECT_EQ(g.text(1, 3), QStringLiteral("2024-01-01 00:00:06"));
    EXPECT_EQ(g.text(2, 3), QStringLiteral("event 6"));

    answers.answerYes = false; // No changes nothing
    select(w, 1, 1);
    w.mEditDel->trigger();
    EXPECT_EQ(readFile(histFile(dir, "H007.USE")), lines(1, 2) + lines(6, 10));
}

// The 삭제 menu comes only on a right-click inside the selection; outside it
// the click offers nothing, keeps the selection and deletes nothing.
TEST(HistoryViewer, DeleteMenuOnlyInsideTheSelection)
{
    QTemporaryDir dir;
    writeHistory(dir, "H007.USE", lines(1, 10));
    frmQZ415_History w(dir.path());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    MessageBoxes::TestAnswers answers;
    QTableView* v = w.sprdHistory->dataView();
    auto rightClick = [&](int row) {
        const QPoint at = v->visualRect(v->model()->index(row - 1, 2)).center();
        QTest::mousePress(v->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &menu);
        QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, at);
    };
    for (const int outside : {8, 2}) {
        SCOPED_TRACE(outside);
        select(w, 3, 5);
        rightClick(outside);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        int first = 0, last = 0;
        ASSERT_TRUE(w.selectedRows(&first, &last));
        EXPECT_EQ(first, 3);
        EXPECT_EQ(last, 5);
    }
    v->clearSelection();
    rightClick(4);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(readFile(histFile(dir, "H007.USE")), lines(1, 10));

    // Inside the selection the menu comes, and its 삭제 removes the selection.
    select(w, 3, 5);
    rightClick(4);
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == w.mEdit; }, 5000));
    QTest::mouseClick(w.mEdit, Qt::LeftButton, {}, w.mEdit->actionGeometry(w.mEditDel).center());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(readFile(histFile(dir, "H007.USE")), lines(1, 2) + lines(6, 10));
}

// Lines that the running program appends after the table was loaded survive
// a deletion, and so does a line without a TAB.
TEST(HistoryViewer, DeletionKeepsAppendedLinesAndLinesWithoutTab)
{
    QTemporaryDir dir;
    const QByteArray odd = Cp949::encode(QStringLiteral("손으로 쓴 줄\r\n")) + "\r\n";
    writeHistory(dir, "H003.USE", lines(1, 2) + odd + lines(3, 4));
    frmQZ415_History w(dir.path());
    const Spread& g = w.sprdHistory->spread();
    ASSERT_EQ(g.maxRows(), 6);
    EXPECT_EQ(g.text(1, 3), QString());
    EXPECT_EQ(g.text(2, 3), QStringLiteral("손으로 쓴 줄"));

    HistoryWriter writer(dir.path());
    writer.clock = [] { return QDateTime(QDate(2024, 2, 2), QTime(9, 0, 0)); };
    writer.write(3, QStringLiteral("운전 시작"));

    MessageBoxes::TestAnswers answers;
    select(w, 1, 1);
    w.mEditDel->trigger();
    const QByteArray appended = "2024-02-02 09:00:00\t" + Cp949::encode(QStringLiteral("운전 시작")) + "\r\n";
    EXPECT_EQ(readFile(histFile(dir, "H003.USE")), lines(2, 2) + odd + lines(3, 4) + appended);
    EXPECT_EQ(g.maxRows(), 6);

    // "전체 삭제" removes what was shown: the file stays, empty, and so does its button.
    QTest::mouseClick(w.btnDelAll, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(histFile(dir, "H003.USE")));
    EXPECT_EQ(readFile(histFile(dir, "H003.USE")), QByteArray());
    EXPECT_EQ(g.maxRows(), 0);
    EXPECT_EQ(w.sprdList->spread().maxRows(), 1);
}

// A file that changed other than by appending is shown again, not rewritten.
TEST(HistoryViewer, FileChangedUnderneathIsReloadedNotOverwritten)
{
    QTemporaryDir dir;
    writeHistory(dir, "H001.USE", lines(1, 5));
    frmQZ415_History w(dir.path());
    writeFile(histFile(dir, "H001.USE"), lines(3, 5));
    MessageBoxes::TestAnswers answers;
    select(w, 1, 1);
    w.mEditDel->trigger();
    EXPECT_EQ(readFile(histFile(dir, "H001.USE")), lines(3, 5));
    EXPECT_EQ(w.sprdHistory->spread().maxRows(), 3);
}

// A line of the link as HistoryWriter writes it, stamped 2024-03-03 12:00:00.
QByteArray linkLine(const QString& text)
{
    return "2024-03-03 12:00:00\t" + Cp949::encode(text) + "\r\n";
}

HistoryWriter linkWriter(const QString& folder)
{
    HistoryWriter writer(folder);
    writer.clock = [] { return QDateTime(QDate(2024, 3, 3), QTime(12, 0, 0)); };
    return writer;
}

// H001.USE of three lines shown in the window, the history folder held by another program, and the link's writer.
struct HeldHistory {
    QTemporaryDir dir;
    frmQZ415_History w{folderWith(dir, lines(1, 3))};
    testsupport::HeldFolder other{w.historyFolder()};
    HistoryWriter writer = linkWriter(dir.path());
    HeldHistory() { w.show(); }
    QString file() const { return histFile(dir, "H001.USE"); }
    // The program folder `d`, its history H001.USE holding `bytes`.
    static QString folderWith(const QTemporaryDir& d, const QByteArray& bytes)
    {
        QDir(d.path()).mkpath(QStringLiteral("동작이력"));
        writeFile(histFile(d, "H001.USE"), bytes);
        return d.path();
    }
};

// 전체 삭제 while another program holds the history folder, with the link appending a line to the shown file
// every 100 ms meanwhile: each line is in the file at once. Let go, the file ends with every line appended after
// 예 and the table shows them; held past the limit, the user is told the folder is busy and the file (which the
// table shows) holds its lines and the new ones.
TEST(HistoryViewer, DeleteAllWhileTheFolderIsHeldKeepsTheLinesAppendedMeanwhile)
{
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held past the limit");
        HeldHistory h;
        ASSERT_TRUE(h.other.held());
        WholeFile::setLockWaitMs(letGo ? 20000 : 1500);
        QByteArray appended;
        int onDiskAtOnce = 0;
        QTimer link;
        QObject::connect(&link, &QTimer::timeout, [&] {
            const QString text = QStringLiteral("운전 %1").arg(appended.count('\n') + 1);
            h.writer.write(1, text);
            appended += linkLine(text);
            onDiskAtOnce += readFile(h.file()).endsWith(linkLine(text));
            if (letGo && appended.count('\n') == 6)
                h.other.release();
        });
        link.start(100);
        MessageBoxes::TestAnswers answers;
        QTest::mouseClick(h.w.btnDelAll, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return letGo || (!answers.asked.empty() && answers.asked.back().kind == MessageBoxes::Kind::Warning); }, 20000));
        link.stop();
        ASSERT_GE(appended.count('\n'), 6);
        EXPECT_EQ(onDiskAtOnce, appended.count('\n'));
        if (letGo) {
            EXPECT_EQ(readFile(h.file()), appended);
            EXPECT_EQ(h.w.sprdHistory->spread().maxRows(), appended.count('\n'));
            EXPECT_EQ(answers.asked.size(), 1u); // the question only
        } else {
            EXPECT_EQ(readFile(h.file()), lines(1, 3) + appended);
            ASSERT_EQ(answers.asked.size(), 2u);
            EXPECT_EQ(answers.asked[1].text,
                      WholeFile::failureText(QStringLiteral("동작이력을 저장하지 못했습니다. 삭제하지 않았습니다."),
                                             h.file(), WholeFile::busyReason()));
            EXPECT_EQ(h.w.sprdHistory->spread().maxRows(), 3 + appended.count('\n'));
        }
    }
    WholeFile::setLockWaitMs(30000);
}

// 전체 삭제 and 예, then, while that deletion waits for the held folder, 전체 삭제 pressed again through the
// accessibility interface (which no wait holds back) and 예: the lines the link added before and after the second
// 예 all stay.
TEST(HistoryViewer, DeleteAllPressedAgainDuringTheWaitKeepsTheLinesAddedBetween)
{
    HeldHistory h;
    ASSERT_TRUE(h.other.held());
    QByteArray appended;
    MessageBoxes::TestAnswers answers;
    QTimer link;
    QObject::connect(&link, &QTimer::timeout, [&] {
        const int k = appended.count('\n') + 1;
        h.writer.write(1, QStringLiteral("정지 %1").arg(k));
        appended += linkLine(QStringLiteral("정지 %1").arg(k));
        if (k == 3) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(h.w.btnDelAll);
            ASSERT_TRUE(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        if (k == 6) {
            link.stop();
            h.other.release();
        }
    });
    link.start(100);
    QTest::mouseClick(h.w.btnDelAll, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !link.isActive() && readFile(h.file()) == appended; }, 20000))
        << readFile(h.file()).constData();
    EXPECT_EQ(answers.asked.size(), 2u); // the two questions
    EXPECT_TRUE(waitFor([&] { return h.w.sprdHistory->spread().maxRows() == 6; }, 5000));
}

// QZ415 killed while 전체 삭제 waits for a held folder: the lines the link took during the wait are in the file.
TEST(HistoryViewer, AKillDuringTheWaitLeavesTheLinesOfTheWaitOnDisk)
{
    if (faultfs::inChild()) {
        const QString folder = faultfs::childValue("DIR");
        frmQZ415_History w(folder);
        w.show();
        HistoryWriter writer = linkWriter(folder);
        int k = 0;
        QTimer link;
        QObject::connect(&link, &QTimer::timeout, [&] {
            writer.write(1, QStringLiteral("운전 %1").arg(++k));
            writeFile(QDir(folder).filePath(QStringLiteral("taken")), QByteArray::number(k));
        });
        link.start(100);
        MessageBoxes::TestAnswers answers;
        QTest::mouseClick(w.btnDelAll, Qt::LeftButton); // waits until killed
        return;
    }
    QTemporaryDir dir;
    writeHistory(dir, "H001.USE", lines(1, 3));
    testsupport::HeldFolder other(QDir(dir.path()).filePath(QStringLiteral("동작이력")));
    ASSERT_TRUE(other.held());
    const QString taken = QDir(dir.path()).filePath(QStringLiteral("taken"));
    {
        faultfs::Child qz415(faultfs::Fault{}, {{"DIR", dir.path()}});
        ASSERT_TRUE(waitFor([&] { return readFile(taken).toInt() >= 6; }, 30000));
    } // SIGKILL
    QByteArray expected = lines(1, 3);
    for (int k = 1; k <= readFile(taken).toInt(); ++k)
        expected += linkLine(QStringLiteral("운전 %1").arg(k));
    EXPECT_TRUE(readFile(histFile(dir, "H001.USE")).startsWith(expected)) << readFile(histFile(dir, "H001.USE")).constData();
}

// Another QZ415 on the same program folder (a process of its own) appends a line every 2 ms to the history this
// window deletes from: once while the folder is held and 전체 삭제 waits, once without a holder while rows are
// deleted one by one. Every line of the other program stays, in its order; what was deleted is gone.
TEST(HistoryViewer, DeletionsKeepEveryLineAnotherProgramAppends)
{
    constexpr int kOtherLines = 400;
    if (faultfs::inChild()) {
        // As a QZ415 does, from its event loop: a line that meets a rewrite holding the file waits behind it.
        HistoryWriter writer = linkWriter(faultfs::childValue("DIR"));
        for (int k = 1; k <= kOtherLines; ++k) {
            writer.write(1, QStringLiteral("B %1").arg(k));
            QTest::qWait(2);
        }
        const QString file = HistoryWriter::filePath(faultfs::childValue("DIR"), 1);
        EXPECT_TRUE(waitFor([&] { return readFile(file).endsWith(linkLine(QStringLiteral("B %1").arg(kOtherLines))); }, 30000));
        return;
    }
    QByteArray others;
    for (int k = 1; k <= kOtherLines; ++k)
        others += linkLine(QStringLiteral("B %1").arg(k));
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "one by one");
        QTemporaryDir dir;
        writeHistory(dir, "H001.USE", lines(1, 30));
        frmQZ415_History w(dir.path());
        w.show();
        std::unique_ptr<testsupport::HeldFolder> other;
        if (held)
            other = std::make_unique<testsupport::HeldFolder>(w.historyFolder());
        MessageBoxes::TestAnswers answers;
        faultfs::Child b(faultfs::Fault{}, {{"DIR", dir.path()}});
        ASSERT_TRUE(waitFor([&] { return readFile(histFile(dir, "H001.USE")).contains("\tB 1\r\n"); }, 30000));
        if (held) {
            QTimer::singleShot(300, [&] { other.reset(); });
            QTest::mouseClick(w.btnDelAll, Qt::LeftButton);
        } else {
            for (int k = 1; k <= 30; ++k) {
                select(w, 1, 1);
                w.mEditDel->trigger();
                QTest::qWait(10);
            }
        }
        const faultfs::ChildResult r = b.wait();
        EXPECT_EQ(r.exitCode, 0) << r.output.constData();
        EXPECT_EQ(readFile(histFile(dir, "H001.USE")).toStdString(), others.toStdString());
        EXPECT_EQ(answers.asked.size(), held ? 1u : 30u);
    }
}

} // namespace

