// Pattern management end to end against the controller simulator: the
// whole-pattern copy, the segment-range copy and the reset, each with the
// store it leaves and the frames it sends; the number boxes' clamps.

#include "CutTexts.h"
#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "MessageBoxes.h"
#include "MyLabel.h"
#include "MyText.h"
#include "ProgramFixture.h"
#include "ProgramModel.h"
#include "frmQZ415Prg_Managemen.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415Prg_SEG.h"
#include "frmQZ415_PTN_Recv.h"
#include "frmQZ415_P_Recv.h"
#include "frmQZ415_P_Send.h"
#include "frmSys_AlarmCode.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <array>

using testsupport::waitFor;
namespace PM = ProgramModel;

namespace {

// Pattern 3: 8 segments; pattern 7: 20 segments and a name; pattern 9: 10
// segments; pattern 12: 3 segments.
void fillController(SimDevice& d)
{
    const int counts[][2] = {{3, 8}, {7, 20}, {9, 10}, {12, 3}};
    for (const auto& pc : counts) {
        const int p = pc[0];
        d.setPatternItem(p, 1, quint16(pc[1]));
        for (int k = 2; k <= 81; ++k)
            d.setPatternItem(p, k, quint16(p * 100 + k));
        for (int s = 1; s <= pc[1]; ++s)
            for (int k = 1; k <= 29; ++k)
                d.setSegmentItem(p, s, k, quint16(p * 1000 + s * 30 + k));
    }
    d.setText(PM::nameRow(7), Cp949::field(QStringLiteral("일곱")));
}

QByteArray words(const Spread& grid, int row, int firstCol, int n)
{
    QList<quint16> w;
    for (int k = 0; k < n; ++k)
        w << quint16(PM::cellValue(grid.text(firstCol + k, row)));
    return Frame::wordsToBytes(w);
}

class Management : public ProgramFixture {
protected:
    std::unique_ptr<frmQZ415Prg_Managemen> open() { return openWindow<frmQZ415Prg_Managemen>(); }
    // Types into a number box and ends the entry.
    static void enter(MyText* box, const QString& text)
    {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
};

TEST_F(Management, CopiesAWholePatternWithItsSegments)
{
    startLink(fillController);
    auto w = open();
    // Same number: refused, nothing posted.
    {
        MessageBoxes::TestAnswers answers;
        enter(w->txtSource_Pattern, "5");
        enter(w->txtTarget_Pattern, "5");
        QTest::mouseClick(w->btnCopy[0], Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("동일한 패턴번호로는 복사할 수 없습니다."));
        // The window's boxes have no icon and no title of their own.
        EXPECT_EQ(answers.asked[0].icon, MessageBoxes::Icon::None);
        EXPECT_EQ(answers.asked[0].buttons, MessageBoxes::Buttons::Ok);
        EXPECT_EQ(answers.asked[0].title, QString());
        EXPECT_EQ(engine->lastWaiting().code, 0);
    }
    MessageBoxes::TestAnswers answers;
    enter(w->txtSource_Pattern, "3");
    enter(w->txtTarget_Pattern, "7");
    EXPECT_EQ(w->lblSource_SegCnt->text(), QStringLiteral("8"));
    EXPECT_EQ(w->lblTarget_SegCnt->text(), QStringLiteral("20"));
    QTest::mouseClick(w->btnCopy[0], Qt::LeftButton);
    EXPECT_TRUE(answers.asked.back().text.endsWith(QStringLiteral("\n복사를 진행할까요?")));
    EXPECT_EQ(answers.asked.back().icon, MessageBoxes::Icon::None);
    EXPECT_EQ(answers.asked.back().buttons, MessageBoxes::Buttons::YesNo);
    // Shown at once: the source's record and its eight segments.
    for (int c = 1; c <= 8 * 29; ++c)
        ASSERT_EQ(store.shown(StoreGrid::SD, c, 7), store.sprdSD.text(c, 3)) << c;
    for (int k = 1; k <= 81; ++k)
        ASSERT_EQ(store.shown(StoreGrid::PD, k, 7), store.sprdPD.text(k, 3)) << k;
    EXPECT_EQ(store.sprdTD.text(1, PM::nameRow(7)), QStringLiteral("일곱"));
    EXPECT_EQ(engine->lastWaiting().segCount, 8);
    ASSERT_TRUE(sent(Frame::RSD(1, 7, 8, 0)));
    QList<QByteArray> want = {Frame::WPD(1, 7, 0, words(store.sprdPD, 7, 1, 81))};
    for (int s = 1; s <= 8; ++s)
        want << Frame::WSD(1, 7, s, 0, words(store.sprdSD, 7, PM::sdColumn(s, 1), 29));
    want << Frame::RPD(1, 7, 0);
    for (int s = 1; s <= 8; ++s)
        want << Frame::RSD(1, 7, s, 0);
    EXPECT_EQ(requestFrames(), want);
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(7, 1), 8);
    EXPECT_EQ(dev().segmentItem(7, 8, 29), 3000 + 8 * 30 + 29);
}

TEST_F(Management, CopiesASegmentRange)
{
    startLink(fillController);
    auto w = open();
    MessageBoxes::TestAnswers answers;

    // Segments 1..3 of pattern 3 into pattern 9 from segment 2: its count stays 10.
    enter(w->txtSource_Pattern, "3");
    enter(w->txtTarget_Pattern, "9");
    enter(w->txtSource_Seg1, "1");
    enter(w->txtSource_Seg2, "3");
    enter(w->txtTarget_Seg1, "2");
    QTest::mouseClick(w->btnCopy[1], Qt::LeftButton);
    EXPECT_EQ(engine->lastWaiting().segment, 2);
    EXPECT_EQ(engine->lastWaiting().segCount, 4);
    EXPECT_EQ(store.shown(StoreGrid::PD, 1, 9), QStringLiteral("10"));
    EXPECT_EQ(store.shown(StoreGrid::SD, PM::sdColumn(4, 29), 9), store.sprdSD.text(PM::sdColumn(3, 29), 3));
    ASSERT_TRUE(sent(Frame::RSD(1, 9, 4, 0)));
    QList<QByteArray> want = {Frame::WPD(1, 9, 1, two(0, 10))};
    for (int s = 2; s <= 4; ++s)
        want << Frame::WSD(1, 9, s, 0, words(store.sprdSD, 9, PM::sdColumn(s, 1), 29));
    want << Frame::RPD(1, 9, 1) << Frame::RSD(1, 9, 4, 0);
    EXPECT_EQ(requestFrames(), want);
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();

    // Segments 1..10 of pattern 9 into pattern 12 from segment 95: six
    // segments written, the count becomes 100. The controller now counts
    // segments 4..94 of pattern 12, which the program never read: they are
    // read back with the count, before the last segment written.
    enter(w->txtSource_Pattern, "9");
    enter(w->txtTarget_Pattern, "12");
    enter(w->txtSource_Seg1, "1");
    enter(w->txtSource_Seg2, "10");
    enter(w->txtTarget_Seg1, "95");
    QTest::mouseClick(w->btnCopy[1], Qt::LeftButton);
    EXPECT_EQ(engine->lastWaiting().segCount, 100);
    EXPECT_EQ(store.shown(StoreGrid::PD, 1, 12), QStringLiteral("100"));
    ASSERT_TRUE(sent(Frame::RSD(1, 12, 100, 0)));
    EXPECT_EQ(requestFrames().first(), Frame::WPD(1, 12, 1, two(0, 100)));
    QList<QByteArray> reads = {Frame::RPD(1, 12, 1)};
    for (int seg = 4; seg <= 94; ++seg)
        reads << Frame::RSD(1, 12, seg, 0);
    reads << Frame::RSD(1, 12, 100, 0);
    EXPECT_EQ(requestFrames().mid(1 + 6), reads);
    ASSERT_TRUE(idle());

    // The copy's count comes from the store, not from the label shown.
    sim->clearReceivedFrames();
    enter(w->txtSource_Pattern, "3");
    w->lblSource_SegCnt->setText("50");
    store.sprdPD.setText(1, 3, QStringLiteral("2"));
    enter(w->txtSource_Seg1, "1");
    enter(w->txtSource_Seg2, "8"); // beyond the stored count: nothing is copied
    w->txtSource_Seg2->setText("8");
    QTest::mouseClick(w->btnCopy[1], Qt::LeftButton);
    EXPECT_EQ(engine->lastWaiting().code, 0);
}

TEST_F(Management, ResetsAPatternToItsDefaults)
{
    startLink(fillController);
    auto w = open();
    MessageBoxes::TestAnswers answers;
    enter(w->txtSource_Pattern, "7");
    QTest::mouseClick(w->btnInit_Pattern, Qt::LeftButton);
    EXPECT_TRUE(answers.asked.back().text.endsWith(QStringLiteral("\n패턴 내용 초기화를 진행할까요?")));
    // Shown at once: the record's reset values; its name and segments stay.
    EXPECT_EQ(store.shown(StoreGrid::PD, 1, 7), QStringLiteral("0"));
    EXPECT_EQ(store.shown(StoreGrid::PD, 8, 7), QStringLiteral("1000"));
    EXPECT_EQ(store.shown(StoreGrid::TD, 1, PM::nameRow(7)), QStringLiteral("일곱"));
    Spread reset(81, 300);
    for (int k = 1; k <= 81; ++k)
        reset.setText(k, 7, PM::resetValue(k));
    ASSERT_TRUE(sent(Frame::WPD(1, 7, 0, words(reset, 7, 1, 81))));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().patternItem(7, 5), 1);
    EXPECT_EQ(dev().patternItem(7, 81), 100);

    // No: nothing changes.
    answers.answerYes = false;
    sim->clearReceivedFrames();
    enter(w->txtSource_Pattern, "3");
    QTest::mouseClick(w->btnInit_Pattern, Qt::LeftButton);
    EXPECT_EQ(store.sprdPD.text(1, 3), QStringLiteral("8"));
    EXPECT_EQ(engine->lastWaiting().code, 0);
}

TEST_F(Management, NumberBoxesAreClamped)
{
    startLink(fillController);
    auto w = open();
    enter(w->txtSource_Pattern, "400");
    EXPECT_EQ(w->txtSource_Pattern->text(), QStringLiteral("300"));
    enter(w->txtSource_Pattern, "12");
    EXPECT_EQ(w->lblSource_SegCnt->text(), QStringLiteral("3"));
    EXPECT_EQ(w->txtSource_Seg2->text(), QStringLiteral("3"));
    enter(w->txtSource_Seg2, "15");
    EXPECT_EQ(w->txtSource_Seg2->text(), QStringLiteral("3"));
    enter(w->txtSource_Pattern, "3");
    enter(w->txtSource_Seg1, "0");
    EXPECT_EQ(w->txtSource_Seg1->text(), QStringLiteral("1"));
    enter(w->txtSource_Seg2, "4");
    enter(w->txtSource_Seg1, "8");
    EXPECT_EQ(w->txtSource_Seg1->text(), QStringLiteral("4"));
    EXPECT_EQ(w->txtSource_Seg2->text(), QStringLiteral("8"));
    // A pattern without segments: the range boxes show 0 and are disabled.
    enter(w->txtSource_Pattern, "200");
    EXPECT_EQ(w->txtSource_Seg1->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->txtSource_Seg1->isEnabled());
    EXPECT_FALSE(w->txtTarget_Seg1->isEnabled());
}

// The pattern and range boxes take what is typed key by key, unclamped; when
// the entry ends (Enter, leaving the box) it is rounded, clamped and the
// range put in order. Pattern 7 has 20 segments, pattern 3 has 8, pattern 1
// the simulator's own 3.
TEST_F(Management, BoxesSettleWhenTheEntryEnds)
{
    startLink(fillController);
    auto w = open();
    enum Box { SrcPattern, Seg1, Seg2, TgtSeg };
    struct Case {
        const char* what;
        const char* pattern; // source pattern entered first
        Box box;
        const char* keys;    // typed after the box's text is selected; "\b" is Backspace
        QStringList shown;   // the box's text after each key
        Qt::Key end;         // Return or Tab
        const char* seg1;
        const char* seg2;    // the range after the entry ended
        const char* count;   // the source count shown
    };
    const Case cases[] = {
        {"07 in the first box", "7", Seg1, "07", {"0", "07"}, Qt::Key_Return, "7", "20", "20"},
        {"2.5 in the first box", "7", Seg1, "2.5", {"2", "2.", "2.5"}, Qt::Key_Tab, "2", "20", "20"},
        {"3.5 in the last box", "7", Seg2, "3.5", {"3", "3.", "3.5"}, Qt::Key_Return, "1", "4", "20"},
        {"11 in the last box after 11 in the first", "7", Seg2, "11", {"1", "11"}, Qt::Key_Return, "11", "11",
         "20"},
        {"above the count", "3", Seg2, "15", {"1", "15"}, Qt::Key_Return, "1", "8", "8"},
        {"the first above the last is put in order", "3", Seg1, "6", {"6"}, Qt::Key_Tab, "5", "6", "8"},
        {"an emptied box takes its lowest value", "3", Seg2, "\b", {""}, Qt::Key_Tab, "1", "1", "8"},
        {"07 as the source pattern", "3", SrcPattern, "07", {"0", "07"}, Qt::Key_Return, "1", "20", "20"},
        {"an emptied pattern box", "7", SrcPattern, "\b", {""}, Qt::Key_Return, "1", "3", "3"},
        {"400 as the source pattern", "3", SrcPattern, "400", {"4", "40", "400"}, Qt::Key_Tab, "0", "0", "0"},
        {"2.5 as the target start", "3", TgtSeg, "2.5", {"2", "2.", "2.5"}, Qt::Key_Tab, "1", "8", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(w->txtSource_Pattern, QString::fromLatin1(c.pattern));
        if (QByteArray(c.what).startsWith("11 in the last"))
            enter(w->txtSource_Seg1, QStringLiteral("11"));
        if (QByteArray(c.what).startsWith("the first above"))
            enter(w->txtSource_Seg2, QStringLiteral("5"));
        MyText* box = std::array<MyText*, 4>{w->txtSource_Pattern, w->txtSource_Seg1, w->txtSource_Seg2,
                                             w->txtTarget_Seg1}[c.box];
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        const QByteArray keys(c.keys);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] == '\b')
                QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            else
                QTest::keyClick(box->lineEdit(), keys[i]);
            ASSERT_LT(i, c.shown.size());
            EXPECT_EQ(box->text(), c.shown[i]) << "after key " << i;
        }
        QTest::keyClick(box->lineEdit(), c.end);
        EXPECT_EQ(w->txtSource_Seg1->text(), QString::fromLatin1(c.seg1));
        EXPECT_EQ(w->txtSource_Seg2->text(), QString::fromLatin1(c.seg2));
        EXPECT_EQ(w->lblSource_SegCnt->text(), QString::fromLatin1(c.count));
    }
    EXPECT_EQ(w->txtTarget_Seg1->text(), QStringLiteral("2"));
    EXPECT_EQ(engine->lastWaiting().code, 0);
}

// Each question names the patterns and segments it will change, and an entry
// still in a box when a command is given (by mouse or by its access key)
// counts as ended: the question and the copy use the settled range.
TEST_F(Management, QuestionsNameWhatTheyChange)
{
    startLink(fillController);
    auto w = open();
    MessageBoxes::TestAnswers answers;
    enum Box { SrcPattern, TgtPattern, Seg1, Seg2, TgtSeg, BoxCount };
    enum Command { CopyPattern, CopySegments, Reset };
    struct Case {
        const char* what;
        std::array<const char*, BoxCount> entered; // ended with Enter, in box order; null: left as it is
        Box typedBox;                              // then typed, not ended
        const char* typed;                         // null: nothing
        Command command;
        bool accessKey; // Alt+key in the box, or else a click on the button
        const char* question;
    };
    const Case cases[] = {
        {"pattern copy", {"3", "7", nullptr, nullptr, nullptr}, SrcPattern, nullptr, CopyPattern, false,
         "원본: 패턴 3 (SEG 8개)\n사본: 패턴 7 (SEG 20개 → 8개)\n복사를 진행할까요?"},
        {"segment copy within the target's count", {"3", "9", nullptr, nullptr, "2"}, Seg2, "03", CopySegments,
         false, "원본: 패턴 3 SEG 1~3\n사본: 패턴 9 SEG 2~4\n복사를 진행할까요?"},
        {"segment copy that appends", {"7", "12", nullptr, nullptr, nullptr}, Seg1, "15", CopySegments, true,
         "원본: 패턴 7 SEG 15~20\n사본: 패턴 12 SEG 1~6 (SEG 갯수 3 → 6)\n복사를 진행할까요?"},
        {"segment copy cut at segment 100", {"9", "12", nullptr, nullptr, "95"}, Seg1, nullptr, CopySegments, false,
         "원본: 패턴 9 SEG 1~10\n사본: 패턴 12 SEG 95~100 (SEG 갯수 3 → 100)\n복사를 진행할까요?"},
        {"one segment", {"3", "3", nullptr, "1", "8"}, Seg1, nullptr, CopySegments, false,
         "원본: 패턴 3 SEG 1\n사본: 패턴 3 SEG 8\n복사를 진행할까요?"},
        {"reset", {nullptr, nullptr, nullptr, nullptr, nullptr}, SrcPattern, "7", Reset, true,
         "패턴 7 (SEG 20개)\n패턴 내용 초기화를 진행할까요?"},
        // Answered Yes: segments 2..4 of pattern 3 go into pattern 9 from segment 2.
        {"segment copy answered Yes", {"3", "9", nullptr, "4", "2"}, Seg1, "2", CopySegments, true,
         "원본: 패턴 3 SEG 2~4\n사본: 패턴 9 SEG 2~4\n복사를 진행할까요?"},
    };
    const std::array<MyText*, BoxCount> boxes{w->txtSource_Pattern, w->txtTarget_Pattern, w->txtSource_Seg1,
                                              w->txtSource_Seg2, w->txtTarget_Seg1};
    const std::array<QPushButton*, 3> buttons{w->btnCopy[0], w->btnCopy[1], w->btnInit_Pattern};
    const std::array<Qt::Key, 3> keys{Qt::Key_P, Qt::Key_S, Qt::Key_I};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.asked.clear();
        answers.answerYes = QByteArray(c.what).endsWith("Yes");
        for (int b = 0; b < BoxCount; ++b)
            if (c.entered[size_t(b)])
                enter(boxes[size_t(b)], QString::fromLatin1(c.entered[size_t(b)]));
        QLineEdit* typedInto = boxes[c.typedBox]->lineEdit();
        if (c.typed) {
            typedInto->setFocus();
            typedInto->selectAll();
            QTest::keyClicks(typedInto, QString::fromLatin1(c.typed));
        }
        if (c.accessKey)
            QTest::keyClick(typedInto, keys[c.command], Qt::AltModifier); // the button clicks a moment later
        else
            QTest::mouseClick(buttons[c.command], Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !answers.asked.empty(); }, 5000));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(answers.asked[0].buttons, MessageBoxes::Buttons::YesNo);
        if (!answers.answerYes) {
            EXPECT_EQ(engine->lastWaiting().code, 0);
        }
    }
    ASSERT_TRUE(sent(Frame::RSD(1, 9, 4, 0)));
    QList<QByteArray> want = {Frame::WPD(1, 9, 1, two(0, 10))};
    for (int s = 2; s <= 4; ++s)
        want << Frame::WSD(1, 9, s, 0, words(store.sprdSD, 9, PM::sdColumn(s, 1), 29));
    want << Frame::RPD(1, 9, 1) << Frame::RSD(1, 9, 4, 0);
    EXPECT_EQ(requestFrames(), want);
    EXPECT_EQ(store.sprdSD.text(PM::sdColumn(2, 1), 9), store.sprdSD.text(PM::sdColumn(2, 1), 3));
    ASSERT_TRUE(idle());
}

// Every control of each program window that a user can reach has a name a
// screen reader says.
TEST_F(Management, EveryReachableControlOfTheProgramWindowsHasAName)
{
    startLink(fillController);
    EXPECT_EQ(testsupport::unnamedControls(open().get()), "");
    EXPECT_EQ(testsupport::unnamedControls(openWindow<frmQZ415Prg_PTN>().get()), "");
    EXPECT_EQ(testsupport::unnamedControls(openWindow<frmQZ415Prg_SEG>().get()), "");
    const auto unnamed = [](QWidget&& w) {
        w.show();
        return testsupport::unnamedControls(&w);
    };
    EXPECT_EQ(unnamed(frmQZ415_PTN_Recv(*ctx)), "");
    EXPECT_EQ(unnamed(frmQZ415_P_Recv(*ctx)), "");
    EXPECT_EQ(unnamed(frmQZ415_P_Send(*ctx)), "");
    EXPECT_EQ(unnamed(frmSys_AlarmCode(*engine, store)), "");
}

// Keyboard sweep of every program window: no default button, Enter in each
// box stays in the box, a key on each cell that takes no entry and Space or
// a letter on each number cell change nothing and post nothing, and Tab
// reaches every control (out of every grid too).
TEST_F(Management, EnterInABoxAndKeysOnCellsThatTakeNoEntrySetOffNothing)
{
    startLink(fillController);
    // fetches: the window posts its own requests while it is shown.
    const auto sweep = [this](QWidget* w, bool fetches = false) {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        std::string out = testsupport::defaultButtons(w) + testsupport::enterInEveryBox(w);
        EXPECT_TRUE(idle());
        out += testsupport::keyOnEveryReadOnlyCell(w);
        out += testsupport::junkOnEveryNumberCell(w);
        if (!fetches && !engine->waitingRequests().isEmpty())
            out += " posted " + std::to_string(engine->lastWaiting().code);
        out += testsupport::tabReachesEveryControl(w);
        w->close();
        EXPECT_TRUE(idle());
        return out;
    };
    EXPECT_EQ(sweep(open().get()), "");
    EXPECT_EQ(sweep(openWindow<frmQZ415Prg_PTN>().get()), "");
    EXPECT_EQ(sweep(openWindow<frmQZ415Prg_SEG>().get()), "");
    frmQZ415_PTN_Recv fetch(*ctx);
    EXPECT_EQ(sweep(&fetch, true), "");
    frmQZ415_P_Recv receive(*ctx);
    EXPECT_EQ(sweep(&receive), "");
    frmQZ415_P_Send send(*ctx);
    EXPECT_EQ(sweep(&send), "");
    frmSys_AlarmCode picker(*engine, store);
    EXPECT_EQ(sweep(&picker), "");
}

// Rows a grid shows whole without scrolling.
int wholeRows(SpreadWidget* grid)
{
    QTableView* v = grid->dataView();
    int n = 0;
    for (int r = 0; r < v->model()->rowCount(); ++r)
        n += v->rowViewportPosition(r) >= 0 && v->rowViewportPosition(r) + v->rowHeight(r) <= v->viewport()->height();
    return n;
}

// The management window's pattern list shows ten patterns at least, the
// segment editor's time-signal grid all eight rows.
TEST_F(Management, PatternListShowsTenRowsAndTimeSignalsAllEight)
{
    startLink(fillController);
    auto management = open();
    management->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GE(wholeRows(management->sprdPattern), 10);
    auto segments = openWindow<frmQZ415Prg_SEG>();
    segments->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(wholeRows(segments->sprdTimeSignal), 8);
}

// A program window shows the fetch box while it loads, before it is on
// screen: the window is placed where it opens, and the box over its middle.
TEST_F(Management, FetchBoxIsCentredOnItsOwnerOnceTheOwnerIsPlaced)
{
    startLink(fillController);
    QWidget main;
    main.setGeometry(30, 20, 700, 600);
    main.show();
    QDialog owner(&main);
    owner.resize(400, 300);
    frmQZ415_PTN_Recv box(*ctx, &owner);
    box.show();
    EXPECT_EQ(owner.frameGeometry().center(), main.frameGeometry().center());
    EXPECT_EQ(box.geometry().center(), owner.geometry().center());
    owner.show(); // opens where it was placed
    EXPECT_EQ(owner.frameGeometry().center(), main.frameGeometry().center());
    box.close();
}

// Each program window opens within a small screen and shows its texts whole.
TEST_F(Management, EachProgramWindowFitsTheScreenAndShowsItsTextsWhole)
{
    startLink(fillController);
    const auto check = [](QWidget* w) {
        w->show();
        EXPECT_EQ(testsupport::largerThan(w, 1280, 720), "");
        EXPECT_EQ(testsupport::cutTexts(w), "");
    };
    check(open().get());
    check(openWindow<frmQZ415Prg_PTN>().get());
    check(openWindow<frmQZ415Prg_SEG>().get());
    frmQZ415_PTN_Recv fetch(*ctx);
    check(&fetch);
    frmQZ415_P_Recv receive(*ctx);
    check(&receive);
    frmQZ415_P_Send send(*ctx);
    check(&send);
    frmSys_AlarmCode codes(*engine, store);
    check(&codes);
}

} // namespace
