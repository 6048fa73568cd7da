// Operation history viewer: the listed files, the table, and deletions
// written as bytes, also while the program appends to the same file.

#include "Cp949.h"
#include "HeldFolder.h"
#include "HistoryWriter.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_History.h"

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
#include <QTimer>
#include <gtest/gtest.h>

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

// 전체 삭제 while another program holds the history folder, with the link appending a line to the shown file
// every 100 ms meanwhile: let go, the file ends with every line appended after 예 and the table shows them;
// held past the limit, the user is told the folder is busy and the file holds its lines and the new ones.
TEST(HistoryViewer, DeleteAllWhileTheFolderIsHeldKeepsTheLinesAppendedMeanwhile)
{
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held past the limit");
        QTemporaryDir dir;
        writeHistory(dir, "H001.USE", lines(1, 3));
        frmQZ415_History w(dir.path());
        w.show();
        testsupport::HeldFolder other(w.historyFolder());
        ASSERT_TRUE(other.held());
        WholeFile::setLockWaitMs(letGo ? 20000 : 1500);
        HistoryWriter writer(dir.path());
        writer.clock = [] { return QDateTime(QDate(2024, 3, 3), QTime(12, 0, 0)); };
        QByteArray appended;
        QTimer link;
        QObject::connect(&link, &QTimer::timeout, [&] {
            const QString text = QStringLiteral("운전 %1").arg(appended.count('\n') + 1);
            writer.write(1, text);
            appended += "2024-03-03 12:00:00\t" + Cp949::encode(text) + "\r\n";
            if (letGo && appended.count('\n') == 6)
                other.release();
        });
        link.start(100);
        MessageBoxes::TestAnswers answers;
        QTest::mouseClick(w.btnDelAll, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return letGo || (!answers.asked.empty() && answers.asked.back().kind == MessageBoxes::Kind::Warning); }, 20000));
        link.stop();
        ASSERT_GE(appended.count('\n'), 6);
        if (letGo) {
            EXPECT_EQ(readFile(histFile(dir, "H001.USE")), appended);
            EXPECT_EQ(w.sprdHistory->spread().maxRows(), appended.count('\n'));
            EXPECT_EQ(answers.asked.size(), 1u); // the question only
        } else {
            EXPECT_EQ(readFile(histFile(dir, "H001.USE")), lines(1, 3) + appended);
            ASSERT_EQ(answers.asked.size(), 2u);
            EXPECT_EQ(answers.asked[1].text,
                      WholeFile::failureText(QStringLiteral("동작이력을 저장하지 못했습니다. 삭제하지 않았습니다."),
                                             histFile(dir, "H001.USE"), WholeFile::busyReason()));
            EXPECT_EQ(w.sprdHistory->spread().maxRows(), 3);
        }
    }
    WholeFile::setLockWaitMs(30000);
}

} // namespace

