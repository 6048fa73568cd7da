// The segment editor end to end against the controller simulator: the
// frames of each edit, append, delete, switch and time signal, and what the
// store and the grids hold after the read-back.

#include "PatternChart.h"
#include "ProgramFixture.h"
#include "ProgramModel.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415_PTN_Recv.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::waitFor;
namespace PM = ProgramModel;

namespace {

// Pattern 2: five segments (set value 10 + s degrees, s hours), a wait range,
// an alarm code; segment 1's switches 261 (wait on, alarms 1 and 3).
void fillController(SimDevice& d)
{
    d.setPatternItem(2, 1, 5);
    d.setPatternItem(2, 2, 10);
    d.setPatternItem(2, 70, 3);
    for (int s = 1; s <= 5; ++s) {
        d.setSegmentItem(2, s, 1, quint16(10000 + (10 + s) * 100));
        d.setSegmentItem(2, s, 2, quint16(s * 100));
        d.setSegmentItem(2, s, 4, quint16(s * 256));
    }
    d.setSegmentItem(2, 1, 3, 261);
    d.setPatternItem(3, 1, 3);
    for (int s = 1; s <= 3; ++s)
        d.setSegmentItem(3, s, 1, 12000);
}

QByteArray segmentWords(const ParameterStore& s, int p, int seg)
{
    QList<quint16> w;
    for (int k = 1; k <= 29; ++k)
        w << quint16(PM::cellValue(s.sprdSD.text(PM::sdColumn(seg, k), p)));
    return Frame::wordsToBytes(w);
}

class SegmentEditor : public ProgramFixture {
protected:
    std::unique_ptr<frmQZ415Prg_SEG> open(int pattern)
    {
        auto w = openWindow<frmQZ415Prg_SEG>();
        click(w->sprdPattern, 1, pattern);
        EXPECT_TRUE(waitFor([&] { return w->sprdSegment->isEnabled(); }, kWait));
        QCoreApplication::processEvents();
        sim->clearReceivedFrames();
        return w;
    }
};

TEST_F(SegmentEditor, ShowsTheSegmentsOfTheChosenPattern)
{
    startLink(fillController);
    auto w = open(2);
    const Spread& g = w->sprdSegment->spread();
    EXPECT_EQ(w->lblSegCount->text(), QStringLiteral("5"));
    EXPECT_EQ(g.text(1, 1), QStringLiteral("11.00"));
    EXPECT_EQ(g.text(2, 3), QStringLiteral("30.0"));
    EXPECT_EQ(g.text(3, 4), QStringLiteral("4"));
    EXPECT_EQ(g.text(5, 1), QStringLiteral("대기"));
    EXPECT_EQ(g.backColor(5, 1), QColor(0, 255, 0));
    EXPECT_EQ(g.backColor(7, 1), QColor(0, 255, 0));
    EXPECT_FALSE(g.backColor(8, 1).isValid());
    EXPECT_EQ(g.backColor(9, 1), QColor(0, 255, 0));
    EXPECT_EQ(g.text(5, 2), QStringLiteral("-"));
    EXPECT_EQ(g.text(1, 6), QString());
    EXPECT_TRUE(w->sprdSegment->isColumnHidden(6));
    EXPECT_FALSE(w->sprdTimeSignal->isEnabled());
    EXPECT_EQ(w->sprdPattern->spread().text(8, 1), QStringLiteral("S.PV"));
    // The graph: cumulative minutes against the set values.
    const auto& t = w->ChartFX1->points().temperature;
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[1], QPointF(60, 11));
    EXPECT_EQ(t[5], QPointF(900, 15));
}

TEST_F(SegmentEditor, AnEditedSegmentCellIsClampedWrittenAndReadBack)
{
    startLink(fillController);
    auto w = open(2);
    typeIn(w->sprdSegment, 1, 2, "250");
    EXPECT_EQ(w->sprdSegment->spread().text(1, 2), QStringLiteral("200"));
    moveTo(w->sprdSegment, 2, 2);
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 2, 1)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WSD(1, 2, 2, 1, two(117, 48)), Frame::RSD(1, 2, 2, 1)}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().segmentItem(2, 2, 1), 30000);
    ASSERT_TRUE(waitFor([&] { return w->sprdSegment->spread().text(1, 2) == QStringLiteral("200.00"); }, kWait));
    sim->clearReceivedFrames();

    // Hours 255 and minutes 59: 65339 (leaving the hours cell writes the
    // time once already). Leaving without a change posts nothing.
    typeIn(w->sprdSegment, 3, 3, "255");
    typeIn(w->sprdSegment, 4, 3, "59");
    moveTo(w->sprdSegment, 1, 3);
    ASSERT_TRUE(waitFor([&] { return requestFrames().contains(Frame::WSD(1, 2, 3, 4, two(255, 59))); }, kWait));
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 3, 4)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().segmentItem(2, 3, 4), 65339);
    sim->clearReceivedFrames();
    typeIn(w->sprdSegment, 2, 4, w->sprdSegment->spread().text(2, 4));
    moveTo(w->sprdSegment, 1, 4);
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());
}

TEST_F(SegmentEditor, AppendedSegmentsStartFromTheDefaults)
{
    startLink(fillController);
    auto w = open(3);
    // Stale values beyond the count stay out of the new segments.
    store.sprdSD.setText(PM::sdColumn(5, 3), 3, QStringLiteral("999"));
    store.sprdSD.setText(PM::sdColumn(5, 29), 3, QStringLiteral("5"));
    typeIn(w->sprdSegment, 1, 7, "25.5");
    moveTo(w->sprdSegment, 2, 7);
    ASSERT_TRUE(sent(Frame::RSD(1, 3, 7, 0)));
    for (int s = 4; s <= 7; ++s) {
        EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(s, 1), 3), QStringLiteral("12550")) << s;
        EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(s, 2), 3), QStringLiteral("0")) << s;
        EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(s, 4), 3), QStringLiteral("0")) << s;
    }
    EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(5, 3), 3), QStringLiteral("0"));
    EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(5, 29), 3), QStringLiteral("0"));
    EXPECT_EQ(w->sprdSegment->spread().text(1, 5), QStringLiteral("25.50"));
    QList<QByteArray> want = {Frame::WPD(1, 3, 1, two(0, 7))};
    for (int s = 4; s <= 7; ++s)
        want << Frame::WSD(1, 3, s, 0, segmentWords(store, 3, s));
    want << Frame::RPD(1, 3, 1) << Frame::RSD(1, 3, 7, 0);
    EXPECT_EQ(requestFrames(), want);
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(3, 1), 7);
    EXPECT_EQ(dev().segmentItem(3, 5, 3), 0);
    ASSERT_TRUE(waitFor([&] { return w->lblSegCount->text() == QStringLiteral("7"); }, kWait));
}

TEST_F(SegmentEditor, DeletingASegmentAndTheLastOne)
{
    startLink(fillController);
    auto w = open(2);
    MessageBoxes::TestAnswers answers;
    const QString seg3 = store.sprdSD.text(PM::sdColumn(3, 1), 2);
    click(w->sprdSegment, 0, 2);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("SEG 2를 삭제할까요?"));
    EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(2, 1), 2), seg3);
    EXPECT_EQ(store.shown(StoreGrid::PD, 1, 2), QStringLiteral("4"));
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 4, 0)));
    QList<QByteArray> want = {Frame::WPD(1, 2, 1, two(0, 4))};
    for (int s = 2; s <= 4; ++s)
        want << Frame::WSD(1, 2, s, 0, segmentWords(store, 2, s));
    want << Frame::RPD(1, 2, 1) << Frame::RSD(1, 2, 4, 0);
    EXPECT_EQ(requestFrames(), want);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return w->lblSegCount->text() == QStringLiteral("4"); }, kWait));
    sim->clearReceivedFrames();

    // The last segment: only the count is written.
    click(w->sprdSegment, 0, 4);
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 3, 0)));
    EXPECT_EQ(requestFrames(),
              QList<QByteArray>({Frame::WPD(1, 2, 1, two(0, 3)), Frame::RPD(1, 2, 1), Frame::RSD(1, 2, 3, 0)}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(2, 1), 3);

    // No: an ordinary choice of that segment.
    answers.answerYes = false;
    sim->clearReceivedFrames();
    click(w->sprdSegment, 0, 2);
    EXPECT_EQ(w->lblSegment->text(), QStringLiteral("2"));
    EXPECT_TRUE(w->sprdTimeSignal->isEnabled());
    EXPECT_EQ(store.shown(StoreGrid::PD, 1, 2), QStringLiteral("3"));
}

TEST_F(SegmentEditor, WaitAndAlarmSwitches)
{
    startLink(fillController);
    auto w = open(2);
    click(w->sprdSegment, 8, 1); // alarm 2 on: 261 + 2
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 1, 3)));
    EXPECT_EQ(requestFrames().first(), Frame::WSD(1, 2, 1, 3, two(1, 7)));
    ASSERT_TRUE(waitFor([&] { return w->sprdSegment->spread().backColor(8, 1) == QColor(0, 255, 0); }, kWait));
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();
    click(w->sprdSegment, 5, 1); // wait off: 7
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 1, 3)));
    EXPECT_EQ(requestFrames().first(), Frame::WSD(1, 2, 1, 3, two(0, 7)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().segmentItem(2, 1, 3), 7);
}

TEST_F(SegmentEditor, TimeSignalsAreWrittenWhenChanged)
{
    startLink(fillController);
    auto w = open(2);
    click(w->sprdSegment, 1, 1);
    ASSERT_TRUE(w->sprdTimeSignal->isEnabled());
    EXPECT_EQ(w->sprdTimeSignal->spread().backColor(2, 1), QColor(0, 255, 0)); // OFF
    // ON Time 0:05 of signal 1: mode TIME, both buttons face.
    typeIn(w->sprdTimeSignal, 6, 1, "5");
    EXPECT_EQ(w->sprdTimeSignal->spread().text(6, 1), QStringLiteral("5"));
    EXPECT_FALSE(w->sprdTimeSignal->spread().backColor(2, 1).isValid());
    moveTo(w->sprdTimeSignal, 5, 1);
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 1, 8)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WSD(1, 2, 1, 6, two(0, 2)), Frame::WSD(1, 2, 1, 7, two(0, 0)),
                                                  Frame::WSD(1, 2, 1, 8, two(0, 5)), Frame::RSD(1, 2, 1, 8)}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(w->sprdSegment->spread().backColor(11, 1), QColor(0, 255, 0));
    sim->clearReceivedFrames();

    // Leaving an ON Delay cell without a change posts nothing.
    moveTo(w->sprdTimeSignal, 3, 1);
    moveTo(w->sprdTimeSignal, 4, 1);
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());

    // ON keeps the ON Time.
    click(w->sprdTimeSignal, 1, 1);
    EXPECT_FALSE(w->sprdTimeSignal->isEnabled());
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 1, 6)));
    EXPECT_EQ(requestFrames().first(), Frame::WSD(1, 2, 1, 6, two(0, 1)));
    ASSERT_TRUE(waitFor([&] { return w->sprdTimeSignal->isEnabled(); }, kWait));
    EXPECT_EQ(dev().segmentItem(2, 1, 8), 5);
    EXPECT_EQ(dev().segmentItem(2, 1, 6), 1);
}

TEST_F(SegmentEditor, OpenedFromThePatternEditorKeepsItsEditsAndHandsTheRefreshBack)
{
    startLink(fillController);
    // The pattern data come from the cache file.
    {
        frmQZ415_PTN_Recv box(*ctx);
        ASSERT_EQ(box.exec(), QDialog::Accepted);
    }
    common->patternsFromFile = [] { return true; };
    ASSERT_TRUE(idle());
    frmQZ415Prg_PTN ptn(*ctx);
    ASSERT_TRUE(ptn.load());
    ptn.show();
    click(ptn.sprdPattern, 1, 2);
    // An edit in the pattern editor, not in the cache file.
    store.sprdTD.setText(1, PM::nameRow(2), QStringLiteral("새 이름"));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* seg = qobject_cast<frmQZ415Prg_SEG*>(QApplication::activeModalWidget());
        ASSERT_NE(seg, nullptr);
        seen = true;
        EXPECT_EQ(seg->lblPattern->text(), QStringLiteral("2"));
        EXPECT_EQ(store.sprdTD.text(1, PM::nameRow(2)), QStringLiteral("새 이름"));
        EXPECT_EQ(seg->sprdPattern->spread().text(1, 2), QStringLiteral("새 이름"));
        EXPECT_EQ(engine->ActiveRefreshTimer, &seg->tmrRefresh);
        QTimer::singleShot(20, seg, [seg] { seg->btnClose->click(); });
    });
    QTest::mouseClick(ptn.btnGo_Segment, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ctx->SegFromPtn);
    EXPECT_EQ(engine->ActiveRefreshTimer, &ptn.tmrRefresh);
    EXPECT_EQ(engine->ActiveFormName, QStringLiteral("frmQZ415Prg_PTN"));
    EXPECT_TRUE(ptn.tmrRegraph.isActive());
    ptn.close();
}

// An entry committed with Enter reaches the controller when the user then
// leaves the grid for 닫기, or closes the window from its title bar while the
// cell's editor is still open; a time signal's entry likewise.
TEST_F(SegmentEditor, AnEntryIsSentOnLeavingTheGridAndOnClosing)
{
    startLink(fillController);
    auto w = open(2);
    click(w->sprdSegment, 2, 3);
    testsupport::typeKeys(w->sprdSegment->dataView(), "33.3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(waitFor([&] { return dev().segmentItem(2, 3, PM::SegHum) == 333; }, kWait))
        << dev().segmentItem(2, 3, PM::SegHum);
    ASSERT_TRUE(idle());
    w.reset();

    w = open(2);
    click(w->sprdSegment, 2, 2);
    testsupport::typeKeys(w->sprdSegment->dataView(), "44.4");
    w->close();
    ASSERT_TRUE(waitFor([&] { return dev().segmentItem(2, 2, PM::SegHum) == 444; }, kWait))
        << dev().segmentItem(2, 2, PM::SegHum);
    ASSERT_TRUE(idle());
    w.reset();

    // Signal 1's delay of segment 4: 2 hours.
    w = open(2);
    click(w->sprdSegment, 1, 4);
    ASSERT_TRUE(w->sprdTimeSignal->isEnabled());
    click(w->sprdTimeSignal, 3, 1);
    testsupport::typeKeys(w->sprdTimeSignal->dataView(), "2");
    w->close();
    ASSERT_TRUE(waitFor([&] { return dev().segmentItem(2, 4, PM::tsDelayItem(1)) == PM::pack(2, 0); }, kWait))
        << dev().segmentItem(2, 4, PM::tsDelayItem(1));
}

// The redraw after each write keeps the grid's current cell, so the next
// entry the user types goes into that cell and out to the controller.
TEST_F(SegmentEditor, TheNextEntryAfterAWriteIsKept)
{
    startLink(fillController);
    auto w = open(2);
    click(w->sprdSegment, 1, 2);
    testsupport::typeKeys(w->sprdSegment->dataView(), "25");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 2, 1)));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitFor([&] { return w->sprdSegment->spread().text(1, 2) == QStringLiteral("25.00"); }, kWait));
    EXPECT_EQ(w->sprdSegment->dataView()->currentIndex(), w->sprdSegment->dataView()->model()->index(2, 1));

    testsupport::typeKeys(w->sprdSegment->dataView(), "26");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return dev().segmentItem(2, 3, PM::SegTemp) == 12600; }, kWait))
        << dev().segmentItem(2, 3, PM::SegTemp);
    EXPECT_EQ(dev().segmentItem(2, 2, PM::SegTemp), 12500);
}

// The word a segment holds, typed again in another form, is no change:
// "11.000" over segment 1's 11.00 sends nothing; leaving it goes on to the
// next entry, which alone goes out.
TEST_F(SegmentEditor, AnEntryOfTheSameWordIsNoChange)
{
    startLink(fillController);
    auto w = open(2);
    for (const char* same : {"11.000", "11", "11.001"}) {
        typeIn(w->sprdSegment, 1, 1, same);
        moveTo(w->sprdSegment, 2, 1);
        EXPECT_EQ(engine->lastWaiting().code, 0) << same;
    }
    // Signal 1's delay of segment 1 holds 0 hours: "00" is no change.
    click(w->sprdSegment, 1, 1);
    ASSERT_TRUE(w->sprdTimeSignal->isEnabled());
    typeIn(w->sprdTimeSignal, 3, 1, "00");
    moveTo(w->sprdTimeSignal, 4, 1);
    EXPECT_EQ(engine->lastWaiting().code, 0);
    typeIn(w->sprdSegment, 2, 1, "2");
    moveTo(w->sprdSegment, 1, 1);
    ASSERT_TRUE(sent(Frame::RSD(1, 2, 1, 2)));
    EXPECT_EQ(requestFrames(), QList<QByteArray>({Frame::WSD(1, 2, 1, 2, two(0, 20)), Frame::RSD(1, 2, 1, 2)}));
}

// A read-back refresh that arrives while the user is still on a new row
// (Enter keeps the cell) leaves the typed row alone, and the append then
// writes what the user committed: 25.5 degrees in segments 4 and 5, never the
// blank grid's 0.00.
TEST_F(SegmentEditor, ARefreshKeepsATypedNewRowAndTheAppendWritesIt)
{
    startLink(fillController);
    auto w = open(3);
    typeIn(w->sprdSegment, 1, 1, "30");
    moveTo(w->sprdSegment, 1, 5); // posts segment 1's write; its read-back refreshes the grid
    typeIn(w->sprdSegment, 1, 5, "25.5");
    ASSERT_TRUE(sent(Frame::RSD(1, 3, 1, 1)));
    ASSERT_TRUE(idle());
    w->tmrRefresh.start(); // and one more refresh, as any read-back brings
    QTRY_VERIFY_WITH_TIMEOUT(!w->tmrRefresh.isActive(), 5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->sprdSegment->spread().text(1, 5), QStringLiteral("25.5"));
    EXPECT_EQ(w->sprdSegment->spread().text(1, 1), QStringLiteral("30.00"));
    sim->clearReceivedFrames();

    moveTo(w->sprdSegment, 2, 5);
    ASSERT_TRUE(sent(Frame::RSD(1, 3, 5, 0)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(3, 1), 5);
    EXPECT_EQ(dev().segmentItem(3, 4, PM::SegTemp), 12550);
    EXPECT_EQ(dev().segmentItem(3, 5, PM::SegTemp), 12550);
}

// Keys that are no number write nothing and leave the stored value shown;
// an entry brought to the stored word shows the stored value at once.
TEST_F(SegmentEditor, NoNumberOrNoChangeWritesNothingAndShowsTheStoredValue)
{
    startLink(fillController);
    auto w = open(2);
    QTableView* view = w->sprdSegment->dataView();
    for (const char* keys : {" ", "x", "\b"}) {
        click(w->sprdSegment, 1, 2);
        if (QString(keys) == "\b")
            QTest::keyClick(view, Qt::Key_Backspace);
        else
            QTest::keyClicks(view, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(w->sprdSegment->spread().text(1, 2), QStringLiteral("12.00")) << keys;
    }
    // 12.0 is segment 2's word: the cell shows 12.00 again.
    typeIn(w->sprdSegment, 1, 2, "12.0");
    EXPECT_EQ(w->sprdSegment->spread().text(1, 2), QStringLiteral("12.00"));
    moveTo(w->sprdSegment, 2, 2);
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());
}

} // namespace

// A pattern or segment editor destroyed while a cell editor is open (not
// closed first: a parent window or the program going away): the grids go
// before the window's cell data, the typed text is dropped, nothing is sent.
TEST_F(SegmentEditor, AnEditorDestroyedWithAnOpenCellEditorDropsTheEntry)
{
    startLink(fillController);
    const auto destroyWhileEditing = [&](std::unique_ptr<QDialog> w, SpreadWidget* grid, int col, int row) {
        QLineEdit* editor = startEdit(grid, col, row);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "12");
        w.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(engine->lastWaiting().code, 0);
    };
    {
        auto w = openWindow<frmQZ415Prg_PTN>();
        SpreadWidget* grid = w->sprdPattern;
        destroyWhileEditing(std::move(w), grid, 12, 3);
    }
    {
        auto w = open(2);
        SpreadWidget* grid = w->sprdSegment;
        destroyWhileEditing(std::move(w), grid, 1, 2);
    }
    ASSERT_TRUE(idle());
    EXPECT_TRUE(requestFrames().isEmpty());
}
