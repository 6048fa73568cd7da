// The alarm-type picker: the code of each picture cell, its pictures, and
// what a choice writes and posts by the caller's route.

#include "AlarmType.h"
#include "LinkState.h"
#include "PointerClicks.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"
#include "frmSys_AlarmCode.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

namespace {

// codeOfCell numbers a five-by-four grid of pictures row by row, so the code is (row - 1) * 5 +
// col; for example, column 2 of row 3 gives 10 + 2 = 12. A column outside 1..5 or a row outside
// 1..4 gives 0.
TEST(AlarmType, CodeOfCell)
{
    struct Case {
        int col, row, code;
    };
    const Case cases[] = {{1, 1, 1},  {5, 1, 5},  {1, 2, 6},  {2, 3, 12}, {5, 4, 20},
                          {0, 1, 0},  {6, 1, 0},  {1, 0, 0},  {1, 5, 0},  {-1, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AlarmType::codeOfCell(c.col, c.row), c.code) << c.col << "," << c.row;
}

TEST(AlarmType, Titles)
{
    struct Case {
        int code;
        const char* title;
        bool standby;
    };
    // Codes 11..20 repeat the titles of codes 1..10 under their own number, and only they report
    // standby. Code 0 and code 21 lie outside the range and give an empty title.
    const Case cases[] = {{0, "", false},
                          {1, "1.상한절대(정접)", false},
                          {6, "6.하한편차(역접)", false},
                          {7, "7.상·하한편차(외)", false},
                          {10, "10.하한절대(역접)", false},
                          {11, "11.상한절대(정접)", true},
                          {18, "18.상·하한편차(내)", true},
                          {20, "20.하한절대(역접)", true},
                          {21, "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(AlarmType::title(c.code), QString::fromUtf8(c.title)) << c.code;
        EXPECT_EQ(AlarmType::hasStandby(c.code), c.standby) << c.code;
    }
}

// Cuts away the rows above DiagramTop, the title band, so that two pictures can be compared by
// their drawing alone.
QImage diagramOf(int code)
{
    const QImage p = AlarmType::picture(code);
    return p.copy(0, AlarmType::DiagramTop, p.width(), p.height() - AlarmType::DiagramTop);
}

// Scans rows top up to bottom - 1 across the full width for a strongly red pixel: red above 150,
// green and blue below 100. It returns at the first such pixel.
bool hasRed(const QImage& image, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

TEST(AlarmType, Pictures)
{
    // Code 21 is the first code past Last, so it is out of range like 0.
    EXPECT_TRUE(AlarmType::picture(0).isNull());
    EXPECT_TRUE(AlarmType::picture(21).isNull());
    for (int code = 1; code <= AlarmType::Last; ++code) {
        const QImage p = AlarmType::picture(code);
        // ASSERT ends the test at the first wrong size, because diagramOf and the corner read at
        // (0, 65) assume a 125 by 66 picture.
        ASSERT_EQ(p.size(), QSize(125, 66)) << code;
        EXPECT_EQ(p.depth(), 24) << code;
        EXPECT_EQ(p.pixelColor(0, 65), QColor(220, 220, 220)) << code; // light grey ground
        // Only the standby types carry the red second line; no diagram is red.
        EXPECT_EQ(hasRed(p, 0, AlarmType::DiagramTop), AlarmType::hasStandby(code)) << code;
        EXPECT_FALSE(hasRed(p, AlarmType::DiagramTop, p.height())) << code;
        // A standby type draws the same diagram as the type ten below it and differs only in its
        // title band.
        if (code > 10) {
            EXPECT_EQ(diagramOf(code), diagramOf(code - 10)) << code;
        }
    }
    // Same diagram, other title.
    for (auto [a, b] : {std::pair{1, 9}, {2, 10}, {3, 5}, {4, 6}}) {
        EXPECT_EQ(diagramOf(a), diagramOf(b)) << a << " " << b;
        // The two pictures share a diagram, so the whole pictures can only differ through their
        // titles.
        EXPECT_NE(AlarmType::picture(a), AlarmType::picture(b)) << a << " " << b;
    }
    // The six shapes differ.
    const std::array<int, 6> shapes{1, 2, 3, 4, 7, 8};
    // Every unordered pair of the six shapes is compared, which makes 15 comparisons.
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j)
            EXPECT_NE(diagramOf(shapes[i]), diagramOf(shapes[j])) << shapes[i] << " " << shapes[j];
}

// The picker over a store and a request slot, as a caller opens it.
class AlarmPicker : public ::testing::Test {
protected:
    LinkState link;
    ParameterStore store;
    // The caller's grid, which gets the chosen code in column 3 of the alarm's row.
    Spread callerGrid{3, 4};

    // The caller's name, grid, pattern and row are all set before show. Pattern 0 means no
    // pattern, and the pattern route then writes nothing. The alarm row travels as the text of
    // lblRow.
    void open(frmSys_AlarmCode& picker, const QString& caller, int row, int pattern = 0)
    {
        link.ActiveFormName = caller;
        picker.setCallerGrid(&callerGrid);
        picker.setPatternNo(pattern);
        picker.lblRow->setText(QString::number(row));
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }
    // The test counts rows from 1, but the model index counts from 0. The column is passed on
    // unchanged.
    static void clickPicture(frmSys_AlarmCode& picker, int col, int row)
    {
        QTableView* view = picker.vaSpread1->dataView();
        const QRect cell = view->visualRect(view->model()->index(row - 1, col));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Checks the last waiting request: its command, its index, and the high and low bytes of its
    // data.
    void expectPosted(int command, int index, int high, int low)
    {
        EXPECT_EQ(link.lastWaiting().code, command);
        EXPECT_EQ(link.lastWaiting().index, index);
        EXPECT_EQ(link.lastWaiting().data[0], high);
        EXPECT_EQ(link.lastWaiting().data[1], low);
    }
};

TEST_F(AlarmPicker, SystemAlarmRoute)
{
    struct Case {
        int row;
        int col, gridRow; // picture cell; 0, 0: the off button
        const char* cell;
        int param;
        const char* stored;
    };
    // The system parameter is 89 + 4 * (row - 1), so row 3 gives 97. A picture writes its code
    // into the caller's cell with two digits ("07"), but the off button writes a bare "0".
    const Case cases[] = {
        {3, 2, 2, "07", 97, "7"},  // system alarm 3, type 7
        {1, 0, 0, "0", 89, "0"},   // system alarm 1 off
        {4, 5, 4, "20", 101, "20"},
        {2, 2, 3, "12", 93, "12"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh LinkState, so lastWaiting shows only this case's request.
        link = LinkState();
        frmSys_AlarmCode picker(link, store);
        open(picker, frmSys_AlarmCode::SystemAlarmForm, c.row);
        if (c.col == 0)
            picker.btnAlarmOff->click();
        else
            clickPicture(picker, c.col, c.gridRow);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(callerGrid.text(3, c.row), QString::fromLatin1(c.cell));
        // The request carries the entry; the store stays the controller's.
        const StoreCell* entry = link.lastWaiting().entryFor(StoreGrid::UP, 1, c.param);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->entry, QString::fromLatin1(c.stored));
        EXPECT_EQ(store.sprdUP.text(1, c.param), QString());
        const int code = QString::fromLatin1(c.stored).toInt();
        // Every code is below 256, so the high byte is 0 and the low byte is the code itself.
        expectPosted(102, c.param, 0, code);
    }
}

TEST_F(AlarmPicker, PatternAlarmRouteKeepsTheChannel)
{
    struct Case {
        int row;
        const char* before; // sprdPD cell of the item
        int code;
        const char* cell;
        const char* after;
        int item, high;
    };
    // The item is 70 + 3 * (row - 1), and pattern 15 is column 15. The value keeps its multiple of
    // 256 and takes the code as its low byte: 263 = 256 + 7 becomes 256 + 1 = 257 with high byte
    // 1. The value 70000 is above 65535, so only the code is kept.
    const Case cases[] = {
        {2, "263", 1, "01", "257", 73, 1}, // humidity channel, type 7 -> type 1
        {2, "263", 0, "0", "256", 73, 1},  // set off: the channel stays humidity
        {1, "", 4, "04", "4", 70, 0},      // empty cell counts as 0
        {4, "20", 11, "11", "11", 79, 0},
        {3, "70000", 5, "05", "5", 76, 0}, // no word in the cell: no channel to keep
    };
    for (const Case& c : cases) {
        link = LinkState();
        store.sprdPD.setText(c.item, 15, QString::fromLatin1(c.before));
        frmSys_AlarmCode picker(link, store);
        open(picker, frmSys_AlarmCode::PatternForm, c.row, 15);
        // Applies the code directly, without a click on a picture.
        picker.ApplyAlarmType(c.code);
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(callerGrid.text(3, c.row), QString::fromLatin1(c.cell));
        const StoreCell* entry = link.lastWaiting().entryFor(StoreGrid::PD, c.item, 15);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->entry, QString::fromLatin1(c.after));
        // The store still holds the old value, because the new one exists only in the request.
        EXPECT_EQ(store.sprdPD.text(c.item, 15), QString::fromLatin1(c.before));
        EXPECT_EQ(link.lastWaiting().pattern, 15);
        expectPosted(201, c.item, c.high, c.code);
    }
}

TEST_F(AlarmPicker, NothingWrittenOrPosted)
{
    struct Case {
        const char* what;
        QString caller;
        int row, pattern;
        bool closeBox;
    };
    // A name that differs from the form name only in case counts as another caller. A row of 5 is
    // outside 1..4.
    const Case cases[] = {
        {"close box", frmSys_AlarmCode::SystemAlarmForm, 1, 0, true},
        {"close box, pattern", frmSys_AlarmCode::PatternForm, 1, 15, true},
        {"other caller", QStringLiteral("frmQZ415_P_Recv"), 1, 15, false},
        {"name differs in case", QStringLiteral("frmqz415sys_alarm"), 1, 15, false},
        {"row outside 1..4", frmSys_AlarmCode::SystemAlarmForm, 5, 15, false},
        {"no pattern", frmSys_AlarmCode::PatternForm, 1, 0, false},
    };
    // Seeds the cells that a wrong write would change: the pattern item of row 1 and the system
    // parameter of row 1.
    store.sprdPD.setText(70, 15, QStringLiteral("263"));
    store.sprdUP.setText(1, 89, QStringLiteral("3"));
    for (const Case& c : cases) {
        link = LinkState();
        // The caller's cell is reset to "03" in each case, so any write shows up in the check
        // below.
        callerGrid.setText(3, 1, QStringLiteral("03"));
        frmSys_AlarmCode picker(link, store);
        open(picker, c.caller, c.row, c.pattern);
        if (c.closeBox)
            picker.close();
        else
            clickPicture(picker, 2, 1);
        EXPECT_FALSE(picker.isVisible()) << c.what;
        EXPECT_EQ(picker.result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(callerGrid.text(3, 1), QStringLiteral("03")) << c.what;
        EXPECT_EQ(store.sprdPD.text(70, 15), QStringLiteral("263")) << c.what;
        EXPECT_EQ(store.sprdUP.text(1, 89), QStringLiteral("3")) << c.what;
        // A code of 0 means that no request is waiting.
        EXPECT_EQ(link.lastWaiting().code, 0) << c.what;
    }
}

// The pattern route: a double-click on a picture or on the off button
// chooses with its first click; the second reaches no control of the window
// beneath the closed picker, and a click there afterwards is the user's own.
TEST_F(AlarmPicker, DoubleClickReachesNothingBeneath)
{
    struct Case {
        const char* what;
        int col, row; // picture; 0, 0: the off button
        int code;
    };
    // Picture column 5 of row 2 is (2 - 1) * 5 + 5 = code 10.
    const Case cases[] = {{"picture", 5, 2, 10}, {"off button", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link = LinkState();
        QWidget beneath;
        auto* button = new QPushButton(QStringLiteral("beneath"), &beneath);
        button->setGeometry(100, 100, 200, 120);
        beneath.resize(500, 400);
        beneath.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        store.sprdPD.setText(73, 15, QStringLiteral("263"));
        syskit::Pointer pointer{button->mapToGlobal(button->rect().center()), &beneath};

        // The picker is a child of the window beneath, so once it closes the button is the next
        // thing under the pointer.
        frmSys_AlarmCode picker(link, store, &beneath);
        link.ActiveFormName = frmSys_AlarmCode::PatternForm;
        picker.setCallerGrid(&callerGrid);
        picker.setPatternNo(15);
        picker.lblRow->setText(QStringLiteral("2"));
        // The timer fires only after exec has started its event loop, so the clicks reach the
        // modal picker. Before clicking, the chosen picture or the off button is brought under the
        // pointer's global point.
        QTimer::singleShot(0, &picker, [&] {
            if (c.col > 0) {
                syskit::pictureUnder(&picker, c.col, c.row, pointer.global);
            } else {
                QPushButton* off = picker.btnAlarmOff;
                // Shifts the picker by the distance between the off button's centre and the
                // pointer's point.
                picker.move(picker.pos() + pointer.global - off->mapToGlobal(off->rect().center()));
            }
            pointer.click(0);
            pointer.click(120);
        });
        EXPECT_EQ(picker.exec(), QDialog::Accepted);
        // The second click of the double-click must not reach the button beneath.
        EXPECT_EQ(clicks, 0);
        const StoreCell* entry = link.lastWaiting().entryFor(StoreGrid::PD, 73, 15);
        ASSERT_NE(entry, nullptr);
        // The high byte 1 of 263 is kept, so the entry is 256 plus the chosen code.
        EXPECT_EQ(entry->entry, QString::number(256 + c.code));
        expectPosted(201, 73, 1, c.code);
        // A click at a later time reaches the button as a normal click.
        pointer.click(1000);
        EXPECT_EQ(clicks, 1);
    }
}

// A press on one picture and a release on another chooses nothing.
TEST_F(AlarmPicker, PressAndReleaseOnDifferentPicturesChooseNothing)
{
    frmSys_AlarmCode picker(link, store);
    open(picker, frmSys_AlarmCode::SystemAlarmForm, 1);
    QTableView* view = picker.vaSpread1->dataView();
    // Model index (0, 1) is picture column 1 of row 1, and index (1, 3) is column 3 of row 2.
    const QPoint a = view->visualRect(view->model()->index(0, 1)).center();
    const QPoint b = view->visualRect(view->model()->index(1, 3)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(view->viewport(), b);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(link.lastWaiting().code, 0);
    clickPicture(picker, 2, 2); // a click of its own chooses
    EXPECT_FALSE(picker.isVisible());
    // Column 2 of row 2 is code 7, posted on system parameter 89 for row 1.
    expectPosted(102, 89, 0, 7);
}

} // namespace
