// The digital input editor: the packed mode and input words, taken inputs,
// the edge boxes, the names as texts and the state buttons.

#include "SysEditorKit.h"
#include "frmQZ415SYS_DI.h"

#include <QPushButton>

namespace {

using syskit::Posted;

class DiEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_DI> w;
    // Destroys any earlier window before opening the next, then clears the requests the open
    // queued, so a test sees only the requests its own steps make.
    void openWith(const std::map<int, int>& values)
    {
        w.reset();
        w = openOn<frmQZ415SYS_DI>({}, values);
        link.clearWaiting();
    }
    QString state(int col, int row) const { return w->sprdDI_State->spread().text(col, row); }
    QString input(int col, int row) const { return w->sprdDI->spread().text(col, row); }
    // A row counts as green when its column 2 button shows the chosen colour; row 3 loads green
    // from 163 = 2078 = 8*256+30, whose high byte is 8.
    bool green(int row) const { return w->sprdDI->spread().backColor(2, row) == OptionButtons::chosenColor(); }
};

TEST_F(DiEditor, LoadingReadsTheNamesAndRedraws)
{
    store.sprdTD.setText(1, 2, QStringLiteral("도어"));
    // Mode word 158 = 2051 = 8*256+3 shows its low byte 3 in column 1 and ticks column 2. 159 = 0
    // ticks column 3 of row 2, and 160 = 5 names input 5. The inputs named by the low bytes 3 and
    // 5 are taken.
    w = openOn<frmQZ415SYS_DI>({}, {{158, 2051}, {159, 0}, {160, 5}, {163, 2078}, {258, 3}});
    // Loading queues one request with code 4 over indexes 1 through 8.
    EXPECT_EQ(link.lastWaiting().code, 4);
    EXPECT_EQ(link.lastWaiting().index, 1);
    EXPECT_EQ(link.lastWaiting().endIndex, 8);
    EXPECT_EQ(state(1, 1), QStringLiteral("3"));
    EXPECT_TRUE(w->ticked(2, 1));
    EXPECT_FALSE(w->ticked(3, 1));
    EXPECT_EQ(state(1, 3), QStringLiteral("5"));
    EXPECT_TRUE(w->ticked(3, 3));
    EXPECT_TRUE(w->ticked(3, 2));
    EXPECT_TRUE(w->taken(3));
    EXPECT_TRUE(w->taken(5));
    EXPECT_FALSE(w->taken(1));
    // A taken input locks its wait cell; input 3 shows the low byte 30 of 163 as its wait.
    EXPECT_TRUE(w->sprdDI->isCellLocked(3, 3));
    EXPECT_FALSE(w->sprdDI->isCellLocked(3, 1));
    EXPECT_TRUE(green(3));
    EXPECT_EQ(input(3, 3), QStringLiteral("30"));
    EXPECT_EQ(input(1, 2), QStringLiteral("도어"));
    EXPECT_EQ(w->btnDI_Status->chosen(), 1);
    // A mode naming a number above 8 takes no input.
    setUP({{158, 9}});
    // The redraw rereads the mode word from the store, so input 3 is free again.
    refresh(*w);
    EXPECT_FALSE(w->taken(3));
}

TEST_F(DiEditor, ActionButtons)
{
    openWith({{158, 2051}, {162, 2063}});
    clickCell(w->sprdDI, 2, 3); // taken
    EXPECT_EQ(posted(), Posted{});
    clickCell(w->sprdDI, 2, 2); // green: off, wait 0
    // Posted gives the parameter, then the high and the low byte. The store still holds 2063 until
    // setUP, so the second click, which sees high byte 0 after the redraw, posts high byte 8.
    EXPECT_EQ(posted(), (Posted{162, 0, 0}));
    // The controller took it: the redraw shows it.
    setUP({{162, 0}});
    refresh(*w);
    EXPECT_EQ(input(3, 2), QStringLiteral("0"));
    clickCell(w->sprdDI, 2, 2);
    EXPECT_EQ(posted(), (Posted{162, 8, 0}));
}

TEST_F(DiEditor, EdgesAndModeWords)
{
    openWith({{158, 2051}, {159, 2052}, {160, 2053}});
    clickCell(w->sprdDI_State, 3, 2); // falling edge of STEP on input 4
    // The edge click keeps the low byte 4 of 159 = 2052 = 8*256+4 and sets the high byte to 0.
    EXPECT_EQ(posted(), (Posted{159, 0, 4}));
    clickCell(w->sprdDI_State, 2, 1); // already ticked
    EXPECT_EQ(posted(), Posted{});
    EXPECT_TRUE(w->ticked(2, 1));
    expectCellEntry(w->sprdDI_State, 1, 3, "7", "7", {160, 8, 7}, 2);
    // The high byte 8 of 160 = 2053 is kept, and the low byte 12 is brought down to 8.
    expectCellEntry(w->sprdDI_State, 1, 3, "12", "12", {160, 8, 8}, 2); // no input above 8
}

TEST_F(DiEditor, WaitAndNames)
{
    openWith({{161, 2058}});
    expectCellEntry(w->sprdDI, 3, 1, "15", "15", {161, 8, 15}, 1);
    expectCellEntry(w->sprdDI, 3, 4, "150", "150", {164, 0, 99}, 1);
    EXPECT_EQ(input(3, 4), QStringLiteral("99")); // brought into 0..99 when written
    editCell(w->sprdDI, 1, 6, QStringLiteral("Door6"));
    goToCell(w->sprdDI, 3, 6);
    EXPECT_EQ(link.lastWaiting().code, 103);
    EXPECT_EQ(link.lastWaiting().index, 6);
    // Renaming input 6 queues code 103 at index 6 with the text held for grid TD, cell (1, 6). The
    // store grid itself is left untouched.
    ASSERT_TRUE(link.lastWaiting().entryFor(StoreGrid::TD, 1, 6));
    EXPECT_EQ(link.lastWaiting().entryFor(StoreGrid::TD, 1, 6)->entry, QStringLiteral("Door6"));
    EXPECT_TRUE(store.sprdTD.text(1, 6).isEmpty());
    link.clearWaiting();
    goToCell(w->sprdDI, 1, 6); // unchanged
    goToCell(w->sprdDI, 3, 6);
    // Leaving a name unchanged queues nothing, which shows as code 0 after the clear.
    EXPECT_EQ(link.lastWaiting().code, 0);
    editCell(w->sprdDI, 1, 7, QString(31, QLatin1Char('n')));
    goToCell(w->sprdDI, 3, 7);
    ASSERT_TRUE(link.lastWaiting().entryFor(StoreGrid::TD, 1, 7));
    // A name of 31 characters is cut to 29 before it is queued.
    EXPECT_EQ(link.lastWaiting().entryFor(StoreGrid::TD, 1, 7)->entry, QString(29, QLatin1Char('n')));
}

TEST_F(DiEditor, StateButtonsRepaintAtTheRedraw)
{
    openWith({{258, 0}});
    w->btnDI_Status->button(1)->click();
    // The button posts 258 with low byte 1 but is not chosen yet; only the redraw from the store
    // moves the choice.
    EXPECT_EQ(posted(), (Posted{258, 0, 1}));
    EXPECT_EQ(w->btnDI_Status->chosen(), 0);
    setUP({{258, 1}}); // the controller took it
    refresh(*w);
    EXPECT_EQ(w->btnDI_Status->chosen(), 1);
}

} // namespace
