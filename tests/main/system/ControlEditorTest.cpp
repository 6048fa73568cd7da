// The control output editor: the table of boxes and option groups, the
// period boxes that follow the output kind and the unit of the temperature
// retransmission range.

#include "SysEditorKit.h"
#include "frmQZ415SYS_Control.h"

#include <QLabel>
#include <QPushButton>

namespace {

using syskit::Posted;
using C = frmQZ415SYS_Control;

class ControlEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<C> w;
    // Only dp is varied here; every test opens with the same index list.
    void openWith(const std::map<int, int>& values, int dp = 2)
    {
        w = openOn<C>({55, 57, 58, 62, 64, 65, 69, 70, 72, 73, 249, 251}, values, dp);
    }
};

TEST_F(ControlEditor, Redraw)
{
    // This test uses one decimal place. Parameter 54 = 0 enables the temperature period box, and
    // 61 = 1 disables the humidity one. Parameter 68 = 1 gives the retransmission unit [%].
    openWith({{54, 0}, {61, 1}, {68, 1}, {71, 7}, {249, 10000}, {69, 12350}, {72, 455}, {57, 11000}}, 1);
    EXPECT_EQ(w->btnTempOutType->chosen(), 0);
    EXPECT_TRUE(w->txtTempOutPeriod->isEnabled());
    EXPECT_EQ(w->btnHumiOutType->chosen(), 1);
    EXPECT_FALSE(w->txtHumiOutPeriod->isEnabled());
    EXPECT_EQ(w->btnRetTempOut->chosen(), 1);
    EXPECT_EQ(w->lblUnit3->text(), QStringLiteral("[%]"));
    EXPECT_EQ(w->btnRetHumiOut->chosen(), 2);
    // The bias box draws two decimals even though dp is 1.
    EXPECT_EQ(w->txtTempOutBias->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w->txtRetTempRange[1]->text(), QStringLiteral("23.5"));
    EXPECT_EQ(w->txtRetHumiRange[1]->text(), QStringLiteral("45.5"));
    EXPECT_EQ(w->txtTempOutV[1]->text(), QStringLiteral("105.00"));
    EXPECT_EQ(w->txtTempOutPeriod->text(), QStringLiteral("12345"));

    // Item values 2, 7 and 0 all show [℃]; in this test only 1 shows [%]. Parameter 54 = 1 greys
    // the temperature period box.
    for (auto [item, unit] : {std::pair{2, "[℃]"}, {7, "[℃]"}, {0, "[℃]"}}) {
        setUP({{68, item}, {54, 1}});
        refresh(*w);
        EXPECT_EQ(w->lblUnit3->text(), QString::fromUtf8(unit)) << item;
        EXPECT_FALSE(w->txtTempOutPeriod->isEnabled());
    }
}

TEST_F(ControlEditor, Entries)
{
    struct Case {
        std::array<MyText*, 2> C::*pair;
        MyText* C::*box;
        int index;
        const char* typed;
        const char* shown;
        Posted post;
    };
    // The posted word is high * 256 + low. For example, 105 posts 42 * 256 + 248 = 11000, bias 20
    // posts 12000, and the clamped -5.00 posts 0.
    const Case cases[] = {
        {&C::txtTempOutV, nullptr, 0, "-7", "-5.00", {58, 0, 0}},
        {&C::txtTempOutV, nullptr, 1, "105", "105", {57, 42, 248}},
        {&C::txtHumiOutV, nullptr, 1, "-5", "-4.98", {64, 0, 2}},
        {nullptr, &C::txtTempOutBias, 0, "-20", "-20", {249, 31, 64}},
        {nullptr, &C::txtTempOutBias, 0, "20", "20", {249, 46, 224}},
        {nullptr, &C::txtHumiOutBias, 0, "-25", "-20", {251, 31, 64}},
        {&C::txtRetTempRange, nullptr, 1, "200", "200", {69, 117, 48}},
        {&C::txtRetTempRange, nullptr, 0, "-100", "-100", {70, 0, 0}},
        {&C::txtRetHumiRange, nullptr, 1, "100", "100", {72, 3, 232}},
        {&C::txtRetHumiRange, nullptr, 0, "0", "0", {73, 0, 0}},
        {&C::txtRetHumiRange, nullptr, 0, "120", "99.9", {73, 3, 231}}, // never 100.0
        {nullptr, &C::txtTempOutPeriod, 0, "0", "1", {55, 0, 1}},
        {nullptr, &C::txtHumiOutPeriod, 0, "5000", "1000", {62, 3, 232}},
        {nullptr, &C::txtTempOutPeriod, 0, "30", "30", {55, 0, 30}},
    };
    for (const Case& c : cases) {
        openWith({});
        // A case names either one box of a pair, chosen by index, or a single box.
        expectEntry(c.pair ? ((*w).*(c.pair))[size_t(c.index)] : (*w).*(c.box), c.typed, c.shown, c.post);
    }
}

TEST_F(ControlEditor, OptionClicks)
{
    openWith({{54, 0}, {68, 0}, {252, 0}});
    w->btnTempOutType->button(1)->click();
    EXPECT_EQ(w->btnTempOutType->chosen(), 1); // painted at once
    EXPECT_TRUE(w->txtTempOutPeriod->isEnabled()); // the period follows the next redraw
    // The click posts only the new option; the store is left to the controller.
    EXPECT_EQ(posted(), (Posted{54, 0, 1}));
    w->btnRetTempOut->button(2)->click();
    EXPECT_EQ(posted(), (Posted{68, 0, 2}));
    w->btnHRet_SBOut->button(1)->click();
    EXPECT_EQ(posted(), (Posted{252, 0, 1}));
    w->btnHRet_SBOut->button(1)->click(); // the user's click: written again
    EXPECT_EQ(posted(), (Posted{252, 0, 1}));
    // The store still holds the controller's value after both writes.
    EXPECT_EQ(up(252), QStringLiteral("0"));
    // The controller kept its value: the redraw paints it again.
    setUP({{54, 0}});
    // The redraw takes what the store holds, not the last click.
    refresh(*w);
    EXPECT_EQ(w->btnTempOutType->chosen(), 0);
}

} // namespace
