// The sensor input editor over a store and a request slot: what each box
// shows, what an entry writes, and the departures (sensor-type targets,
// resolution, correction reset).

#include "Contrast.h"
#include "SysEditorKit.h"
#include "frmQZ415SYS_Sensor.h"

#include <QLabel>
#include <QPushButton>

namespace {

using syskit::Posted;

// Each test builds its editor through openWith, and the fixture owns it in w, so one editor at a
// time sits over the fixture's store and request slot.
class SensorEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_Sensor> w;
    // dp is passed on to openOn with the values. With seeded false, openOn gets an empty parameter
    // list instead of the fixed one.
    void openWith(const std::map<int, int>& values, int dp = 2, bool seeded = true)
    {
        // The old editor is destroyed before the next one is built. The loops below reopen the
        // editor once per case.
        w.reset();
        if (seeded)
            w = openOn<frmQZ415SYS_Sensor>({25, 26, 27, 28, 29, 30, 31, 34, 35, 38, 39, 40, 41, 42, 43, 44, 47, 48, 51,
                                            52, 53, 81, 83, 84, 85, 86},
                                           values, dp);
        else
            w = openOn<frmQZ415SYS_Sensor>({}, values, dp);
    }
};

TEST_F(SensorEditor, LoadingRegistersAndClosingClears)
{
    openWith({}, 2, false);
    EXPECT_EQ(link.ActiveRefreshTimer, &w->tmrRefresh);
    EXPECT_TRUE(link.SettingsFormOpen);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("센서입력 설정"));
    // An empty store counts as 0.
    EXPECT_EQ(w->txtTempSV_Range[0]->text(), QStringLiteral("-100.00"));
    // The humidity box reads the same zero word at one decimal.
    EXPECT_EQ(w->txtHumiSV_Range[0]->text(), QStringLiteral("-100.0"));
    EXPECT_EQ(w->btnSensorType1->chosen(), 0);
    w->btnClose->click();
    EXPECT_FALSE(link.SettingsFormOpen);
    EXPECT_EQ(posted(), Posted{});
}

TEST_F(SensorEditor, SensorTypeChoosesTheShownParameters)
{
    // Word 24 picks the sensor type of input 1 and word 37 that of input 2. Temperature reads
    // (word - 10000) / 100, so 12560 shows 25.60 and 9000 shows -10.00.
    openWith({{24, 0}, {26, 12560}, {27, 9000}, {30, 500}, {31, 100}, {34, 10150}, {35, 9950},
              {37, 1}, {43, 450}, {47, 10150}, {48, 9950}});
    EXPECT_EQ(w->btnSensorType1->chosen(), 0);
    EXPECT_EQ(w->lblInput_Unit1->text(), QStringLiteral("[℃]"));
    EXPECT_FALSE(w->txtScale1[0]->isEnabled());
    // The disabled scale boxes stay readable on their panel.
    EXPECT_GE(testsupport::textContrast(w->txtScale1[0]->lineEdit()->palette(), QPalette::Disabled), 4.5);
    EXPECT_EQ(w->txtInputRange1[1]->text(), QStringLiteral("25.60"));
    EXPECT_EQ(w->txtInputRange1[0]->text(), QStringLiteral("-10.00"));
    EXPECT_EQ(w->txtBias1->text(), QStringLiteral("1.50"));
    // Humidity on the voltage input.
    EXPECT_EQ(w->btnSensorType2->chosen(), 1);
    EXPECT_EQ(w->lblInput_Unit2->text(), QStringLiteral("[V]"));
    EXPECT_TRUE(w->txtScale2[1]->isEnabled());
    // On the voltage input there is no offset: 450 / 100 = 4.50. The bias still carries one, so
    // 9950 shows -0.5.
    EXPECT_EQ(w->txtInputRange2[1]->text(), QStringLiteral("4.50"));
    EXPECT_EQ(w->txtBias2->text(), QStringLiteral("-0.5"));

    // Only word 24 changes here. After the redraw, input 1 shows the voltage words 30 and 31 and
    // bias 35 in place of 26, 27 and 34.
    setUP({{24, 1}});
    refresh(*w);
    EXPECT_EQ(w->btnSensorType1->chosen(), 1);
    EXPECT_EQ(w->lblInput_Unit1->text(), QStringLiteral("[V]"));
    EXPECT_TRUE(w->txtScale1[0]->isEnabled());
    EXPECT_EQ(w->txtInputRange1[1]->text(), QStringLiteral("5.00"));
    EXPECT_EQ(w->txtInputRange1[0]->text(), QStringLiteral("1.00"));
    EXPECT_EQ(w->txtBias1->text(), QStringLiteral("-0.50"));
}

TEST_F(SensorEditor, EntriesAreCheckedEncodedAndPosted)
{
    using S = frmQZ415SYS_Sensor;
    // Range pairs are reached through a pointer to their array.
    // Sensor types, box, entry, the box's text after the check, the write.
    struct PairCase {
        int vdc1, vdc2;
        std::array<MyText*, 2> S::*pair;
        int index;
        const char* typed;
        const char* shown;
        // The expected write holds the parameter number and then the word as high byte, low byte.
        // For example, {26, 97, 168} is 97 × 256 + 168 = 25000 = 150 × 100 + 10000.
        Posted post;
    };
    const PairCase pairs[] = {
        {0, 0, &S::txtInputRange1, 1, "150", "150", {26, 97, 168}},
        {0, 0, &S::txtInputRange1, 1, "-150", "-99.99", {26, 0, 1}},
        {0, 0, &S::txtInputRange1, 1, "250", "200.00", {26, 117, 48}},
        {0, 0, &S::txtInputRange1, 0, "-150", "-100.00", {27, 0, 0}},
        {0, 0, &S::txtInputRange1, 0, "250", "199.99", {27, 117, 47}},
        {1, 0, &S::txtInputRange1, 1, "5", "5", {30, 1, 244}},
        {1, 0, &S::txtInputRange1, 0, "-50", "0.00", {31, 0, 0}}, // no negative voltage word
        {0, 0, &S::txtInputRange2, 1, "-150", "-99.99", {39, 0, 1}},
        {0, 1, &S::txtInputRange2, 0, "1", "1", {44, 0, 100}},
        {0, 1, &S::txtScale2, 1, "150", "100.0", {41, 39, 16}},
        {0, 1, &S::txtScale2, 1, "-5", "0.0", {41, 0, 0}},
        {0, 1, &S::txtScale2, 0, "120", "99.9", {42, 39, 6}},
        {0, 1, &S::txtScale2, 0, "55.5", "55.5", {42, 21, 174}},
        {1, 0, &S::txtScale1, 1, "25.5", "25.5", {28, 49, 6}},
        {0, 0, &S::txtHumiSV_Range, 1, "0", "0.1", {85, 39, 26}},
        {0, 0, &S::txtHumiSV_Range, 1, "60", "60", {85, 62, 128}},
        {0, 0, &S::txtHumiSV_Range, 0, "100", "99.9", {86, 78, 22}},
        {0, 0, &S::txtDryTemp_Range, 1, "0", "0.01", {52, 39, 17}},
        {0, 0, &S::txtDryTemp_Range, 0, "100", "99.99", {53, 78, 31}},
        {0, 0, &S::txtTempSV_Range, 0, "-5", "-5", {84, 37, 28}},
    };
    // Each case opens a fresh editor with only the two sensor-type words set.
    for (const PairCase& c : pairs) {
        openWith({{24, c.vdc1}, {37, c.vdc2}});
        expectEntry(((*w).*(c.pair))[size_t(c.index)], c.typed, c.shown, c.post);
    }
    // These are the same checks for boxes that stand alone rather than in a pair.
    struct SingleCase {
        int vdc1, vdc2;
        MyText* S::*box;
        const char* typed;
        const char* shown;
        Posted post;
    };
    const SingleCase singles[] = {
        {0, 0, &S::txtBurnOutWaitTime, "1000", "999", {81, 3, 231}},
        {0, 0, &S::txtLPF1, "1", "2", {25, 0, 2}},
        {0, 0, &S::txtLPF1, "200", "180", {25, 0, 180}},
        {0, 0, &S::txtLPF2, "30", "30", {38, 0, 30}},
        {0, 0, &S::txtBias1, "-1.5", "-1.5", {34, 38, 122}},
        {1, 0, &S::txtBias1, "1.5", "1.5", {35, 39, 166}},
        {0, 1, &S::txtBias2, "1.5", "1.5", {48, 39, 166}},
        {0, 0, &S::txtBias2, "-120", "-100.00", {47, 0, 0}},
        {0, 0, &S::txtWetTemp, "-0.5", "-0.5", {51, 38, 222}},
    };
    for (const SingleCase& c : singles) {
        openWith({{24, c.vdc1}, {37, c.vdc2}});
        expectEntry((*w).*(c.box), c.typed, c.shown, c.post);
    }
}

// A committed entry is the user's: written also when it equals the value
// shown. Return with nothing typed since, or leaving an untouched box, writes
// nothing.
TEST_F(SensorEditor, WritesEveryCommittedEntryAndNothingUntouched)
{
    // 12560 shows as 25.60, so entering 25.6 matches the shown value and is still posted, as 49 ×
    // 256 + 16 = 12560.
    openWith({{26, 12560}, {81, 30}});
    enter(w->txtInputRange1[1], QStringLiteral("25.6")); // the word shown
    EXPECT_EQ(posted(), (Posted{26, 49, 16}));
    enter(w->txtBurnOutWaitTime, QStringLiteral("30"));
    EXPECT_EQ(posted(), (Posted{81, 0, 30}));
    // Pressing Return again after a committed entry, with no new keys, posts nothing.
    QTest::keyClick(w->txtBurnOutWaitTime->lineEdit(), Qt::Key_Return); // nothing typed since
    EXPECT_EQ(posted(), Posted{});
    w->txtLPF1->setFocus();
    QTest::keyClick(w->txtLPF1->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(posted(), Posted{});
    // A posted write leaves the store as it was. Only a read-back changes what the editor shows.
    EXPECT_EQ(up(26), QStringLiteral("12560"));
    EXPECT_EQ(up(81), QStringLiteral("30"));
}

TEST_F(SensorEditor, RedrawLeavesTheBoxBeingTyped)
{
    openWith({{83, 20000}, {84, 5000}});
    // The text is typed but not committed. The redraw below must keep it while it still updates
    // the other box: 6000 shows -40.00.
    type(w->txtTempSV_Range[1], QStringLiteral("12"));
    setUP({{83, 25000}, {84, 6000}});
    refresh(*w);
    EXPECT_EQ(w->txtTempSV_Range[1]->text(), QStringLiteral("12"));
    EXPECT_EQ(w->txtTempSV_Range[0]->text(), QStringLiteral("-40.00"));
    QTest::keyClick(w->txtTempSV_Range[1]->lineEdit(), Qt::Key_Return);
    // 12 × 100 + 10000 = 11200 = 43 × 256 + 192.
    EXPECT_EQ(posted(), (Posted{83, 43, 192}));
}

TEST_F(SensorEditor, OptionGroups)
{
    // The mapping from word to button differs per group. Word 80 = 2 lights resolution button 0,
    // word 82 = 1 lights AT button 0, and word 50 = 0 lights DryWetADJ button 1.
    openWith({{80, 2}, {82, 1}, {50, 0}});
    EXPECT_EQ(w->btnResolution->chosen(), 0);
    EXPECT_EQ(w->btnAT_Button->chosen(), 0);
    EXPECT_EQ(w->btnDryWetADJ_R->chosen(), 1);

    // Choosing a resolution also sets the link's DecimalPlaces to 1.
    w->btnResolution->button(1)->click(); // "0.1℃"
    EXPECT_EQ(w->btnResolution->chosen(), 1);
    EXPECT_EQ(posted(), (Posted{80, 0, 1}));
    EXPECT_EQ(link.DecimalPlaces, 1);
    w->btnAT_Button->button(1)->click(); // "해제"
    EXPECT_EQ(posted(), (Posted{82, 0, 0}));
    w->btnDryWetADJ_R->button(0)->click(); // "설정"
    EXPECT_EQ(posted(), (Posted{50, 0, 1}));
    w->btnSensorType2->button(1)->click();
    EXPECT_EQ(posted(), (Posted{37, 0, 1}));

    // 0 lights no resolution button; another word leaves them as they were.
    setUP({{80, 0}});
    refresh(*w);
    EXPECT_EQ(w->btnResolution->chosen(), -1);
    // Word 80 is set back to 2 first, so button 0 is lit again. Word 7 then keeps it lit.
    setUP({{80, 2}});
    refresh(*w);
    setUP({{80, 7}});
    refresh(*w);
    EXPECT_EQ(w->btnResolution->chosen(), 0);
}

TEST_F(SensorEditor, CorrectionReset)
{
    openWith({{51, 10150}});
    EXPECT_EQ(w->txtWetTemp->text(), QStringLiteral("1.50"));
    // The reset posts 10000, which is zero correction, and the box shows 0 at once. The box shows
    // 0.00 only after the store holds 10000.
    w->btnWetTempADJ->click();
    EXPECT_EQ(w->txtWetTemp->text(), QStringLiteral("0"));
    EXPECT_EQ(posted(), (Posted{51, 39, 16}));
    EXPECT_EQ(up(51), QStringLiteral("10150")); // the controller's until it takes the reset
    setUP({{51, 10000}});
    refresh(*w);
    EXPECT_EQ(w->txtWetTemp->text(), QStringLiteral("0.00"));
}

} // namespace
