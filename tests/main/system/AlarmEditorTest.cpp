// The system alarm editor: activation buttons, the alarm grid (channel
// buttons, code cell with the picker, set value and hysteresis written when
// a changed cell is left).

#include "PointerClicks.h"
#include "SysEditorKit.h"
#include "frmQZ415SYS_Alarm.h"
#include "frmSys_AlarmCode.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using syskit::Posted;

class AlarmEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_Alarm> w;
    void openWith(const std::map<int, int>& values, int dp = 2)
    {
        w.reset();
        w = openOn<frmQZ415SYS_Alarm>({90, 91, 94, 95, 98, 99, 102, 103}, values, dp);
    }
    QString cell(int col, int row) const { return w->sprdSystem->spread().text(col, row); }
    QColor back(int col, int row) const { return w->sprdSystem->spread().backColor(col, row); }
};

TEST_F(AlarmEditor, LoadingRegistersItsNameAndRedraws)
{
    link.ActiveFormName = QStringLiteral("frmQZ415Prg_PTN");
    openWith({{87, 2}, {92, 1}, {93, 7}, {94, 32550}, {95, 15}, {88, 0}}, 1);
    EXPECT_EQ(link.ActiveFormName, QStringLiteral("frmQZ415SYS_Alarm"));
    EXPECT_EQ(w->sprdSystem->headerText(0, 3), QStringLiteral("코드"));
    EXPECT_EQ(w->btnAlarmActive->chosen(), 2);
    EXPECT_EQ(back(1, 2), OptionButtons::faceColor());
    EXPECT_EQ(back(2, 2), OptionButtons::chosenColor());
    EXPECT_EQ(back(1, 1), OptionButtons::chosenColor());
    EXPECT_EQ(cell(3, 2), QStringLiteral("7"));
    EXPECT_EQ(cell(4, 2), QStringLiteral("25.5"));
    EXPECT_EQ(cell(5, 2), QStringLiteral("1.5"));
    setUP({{87, 5}});
    refresh(*w);
    EXPECT_EQ(w->btnAlarmActive->chosen(), 3);
    w->close();
    EXPECT_FALSE(link.SettingsFormOpen);
    EXPECT_EQ(link.ActiveFormName, QStringLiteral("frmQZ415SYS_Alarm")); // kept
}

TEST_F(AlarmEditor, SetValueAndHysteresisCells)
{
    struct Case {
        int col, row;
        const char* typed;
        const char* shown;
        Posted post;
    };
    const Case cases[] = {
        {4, 1, "-100", "-100", {90, 78, 32}},
        {4, 1, "200", "200", {90, 195, 80}},
        {4, 3, "0", "0", {98, 117, 48}},
        {4, 4, "250", "200.00", {102, 195, 80}},
        {4, 2, "-0.5", "-0.5", {94, 116, 254}},
        {5, 1, "0", "0.1", {91, 0, 1}},
        {5, 2, "1.5", "1.5", {95, 0, 15}},
        {5, 3, "2.25", "2.25", {99, 0, 22}}, // 22.5 rounds to the even 22
        {5, 4, "120", "100.0", {103, 3, 232}},
    };
    for (const Case& c : cases) {
        openWith({});
        expectCellEntry(w->sprdSystem, c.col, c.row, c.typed, c.shown, c.post, 3);
    }
}

TEST_F(AlarmEditor, LeavingAnUnchangedCellWritesNothing)
{
    openWith({{94, 32550}});
    editCell(w->sprdSystem, 4, 2, QStringLiteral("30"));
    EXPECT_EQ(posted(), Posted{}) << "written before the cell was left";
    goToCell(w->sprdSystem, 3, 2);
    EXPECT_EQ(posted(), (Posted{94, 128, 232}));

    openWith({{94, 32550}});
    goToCell(w->sprdSystem, 4, 2);
    goToCell(w->sprdSystem, 5, 2);
    goToCell(w->sprdSystem, 3, 2);
    EXPECT_EQ(posted(), Posted{});
    // The same value typed again is no change either.
    editCell(w->sprdSystem, 4, 2, QStringLiteral("25.5"));
    goToCell(w->sprdSystem, 3, 2);
    EXPECT_EQ(posted(), Posted{});
}

TEST_F(AlarmEditor, RedrawLeavesTheChangedCell)
{
    openWith({{94, 32550}, {98, 30000}});
    editCell(w->sprdSystem, 4, 2, QStringLiteral("30"));
    setUP({{94, 31000}, {98, 31000}});
    refresh(*w);
    EXPECT_EQ(cell(4, 2), QStringLiteral("30"));
    EXPECT_EQ(cell(4, 3), QStringLiteral("10.00"));
    goToCell(w->sprdSystem, 4, 3);
    EXPECT_EQ(posted(), (Posted{94, 128, 232}));
}

TEST_F(AlarmEditor, ChannelButtonsAndActivation)
{
    openWith({{100, 0}, {87, 0}, {96, 0}});
    clickCell(w->sprdSystem, 2, 4); // "습도" of alarm 4
    EXPECT_EQ(posted(), (Posted{100, 0, 1}));
    EXPECT_EQ(back(2, 4), OptionButtons::faceColor()); // green only after the read-back
    clickCell(w->sprdSystem, 1, 3); // already "온도"
    EXPECT_EQ(posted(), Posted{});
    w->btnAlarmActive->button(3)->click();
    EXPECT_EQ(posted(), (Posted{87, 0, 3}));
}

TEST_F(AlarmEditor, CodeCellOpensThePicker)
{
    openWith({{89, 3}});
    int opened = 0;
    QString row;
    QObject::connect(w.get(), &frmQZ415SYS_Alarm::pickerOpening, [&](QDialog* d) {
        ++opened;
        auto* picker = static_cast<frmSys_AlarmCode*>(d);
        row = picker->lblRow->text();
        QTimer::singleShot(0, picker, [picker] { clickCell(picker->vaSpread1, 2, 2); }); // code 7
    });
    clickCell(w->sprdSystem, 3, 0 + 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(row, QStringLiteral("1"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("07"));
    EXPECT_EQ(up(89), QStringLiteral("3")); // the controller's until it takes the code
    EXPECT_EQ(posted(), (Posted{89, 0, 7}));
    // After the read-back the cell shows the controller's number.
    setUP({{89, 7}});
    refresh(*w);
    EXPECT_EQ(cell(3, 1), QStringLiteral("7"));
    // Other cells open nothing; leaving a code cell writes nothing.
    clickCell(w->sprdSystem, 4, 1);
    goToCell(w->sprdSystem, 5, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(posted(), Posted{});
}

using syskit::cellOnScreen;
using syskit::pictureUnder;
using syskit::Pointer;

// A double-click on a code cell opens the picker; its second click lands on a
// picture of the shown picker and chooses nothing.
TEST_F(AlarmEditor, DoubleClickOnACodeCellChoosesNothing)
{
    for (const int alarm : {1, 3}) {
        SCOPED_TRACE(alarm);
        openWith({{89, 3}, {97, 5}});
        Pointer pointer{cellOnScreen(w->sprdSystem, 3, alarm), w.get()};
        bool shownAfterSecondClick = false;
        int postedMeanwhile = -1;
        QObject::connect(w.get(), &frmQZ415SYS_Alarm::pickerOpening, [&](QDialog* d) {
            auto* picker = static_cast<frmSys_AlarmCode*>(d);
            QTimer::singleShot(0, picker, [&, picker] {
                pictureUnder(picker, 3, 3, pointer.global); // code 13
                pointer.click(120);
                shownAfterSecondClick = picker->isVisible();
                postedMeanwhile = link.lastWaiting().code;
                picker->close();
            });
        });
        pointer.click(0); // returns when the picker has closed
        EXPECT_TRUE(shownAfterSecondClick);
        EXPECT_EQ(postedMeanwhile, 0);
        EXPECT_EQ(posted(), Posted{});
        EXPECT_EQ(up(89), QStringLiteral("3"));
        EXPECT_EQ(up(97), QStringLiteral("5"));
        w->close();
    }
}

// A double-click on a picture chooses it with its first click; the second
// reaches nothing beneath the closed picker, neither the activation buttons
// nor the grid, and a click after it works as ever.
TEST_F(AlarmEditor, DoubleClickOnAPictureReachesNothingBeneath)
{
    openWith({{87, 0}, {89, 3}});
    QWidget* beneath = w->btnAlarmActive->button(2); // "FIX ON"
    const QPoint place = beneath->mapToGlobal(beneath->rect().center());
    Pointer pointer{place, w.get()};
    bool closedByFirstClick = false;
    QObject::connect(w.get(), &frmQZ415SYS_Alarm::pickerOpening, [&](QDialog* d) {
        auto* picker = static_cast<frmSys_AlarmCode*>(d);
        QTimer::singleShot(0, picker, [&, picker] {
            pictureUnder(picker, 4, 1, place); // code 4
            pointer.time = QTest::lastMouseTimestamp + 1000;
            pointer.click(0);
            closedByFirstClick = !picker->isVisible();
            pointer.click(120);
        });
    });
    clickCell(w->sprdSystem, 3, 1);
    EXPECT_TRUE(closedByFirstClick);
    EXPECT_EQ(posted(), (Posted{89, 0, 4}));
    EXPECT_EQ(w->btnAlarmActive->chosen(), 0);
    // A later click on the button is the user's own.
    pointer.click(1000);
    EXPECT_EQ(posted(), (Posted{87, 0, 2}));
}

} // namespace
