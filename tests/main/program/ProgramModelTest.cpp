// The run-program data model as tables: where each item lies, how an entry
// becomes its word (decimal text, half-even rounding, clamping), how a word
// is shown, the reset defaults, names, and the pattern graph's run list.

#include "Cp949.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "PatternRunList.h"
#include "ProgramModel.h"
#include "Spread.h"

#include <gtest/gtest.h>

namespace PM = ProgramModel;

namespace {

TEST(ProgramModel, ItemPlaces)
{
    EXPECT_EQ(PM::repeatItem(1, 1), 10);
    EXPECT_EQ(PM::repeatItem(1, 3), 12);
    EXPECT_EQ(PM::repeatItem(20, 1), 67);
    EXPECT_EQ(PM::repeatItem(20, 3), 69);
    EXPECT_EQ(PM::alarmTypeItem(1), 70);
    EXPECT_EQ(PM::alarmSvItem(1), 71);
    EXPECT_EQ(PM::alarmHysItem(1), 72);
    EXPECT_EQ(PM::alarmTypeItem(4), 79);
    EXPECT_EQ(PM::alarmHysItem(4), 81);
    EXPECT_EQ(PM::tsModeItem(1), 6);
    EXPECT_EQ(PM::tsTimeItem(1), 8);
    EXPECT_EQ(PM::tsModeItem(2), 9);
    EXPECT_EQ(PM::tsDelayItem(2), 10);
    EXPECT_EQ(PM::tsModeItem(8), 27);
    EXPECT_EQ(PM::tsTimeItem(8), 29);
    EXPECT_EQ(PM::sdColumn(1, 1), 1);
    EXPECT_EQ(PM::sdColumn(2, 1), 30);
    EXPECT_EQ(PM::sdColumn(100, 29), 2900);
    EXPECT_EQ(PM::nameRow(1), 12);
    EXPECT_EQ(PM::nameRow(300), 311);
}

struct EncodeCase {
    const char* entry;
    PM::Encoding enc;
    int word;
};

TEST(ProgramModel, EntriesBecomeWordsOnTheirDecimalText)
{
    const EncodeCase cases[] = {
        {"25.5", PM::Enc::StartTemp, 1255},     // start temperature
        {"60.0", PM::Enc::StartHum, 600},       // start humidity
        {"-100.00", PM::Enc::SegTemp, 0},
        {"200.00", PM::Enc::SegTemp, 30000},
        {"25.00", PM::Enc::SegTemp, 12500},
        {"25.55", PM::Enc::SegTemp, 12555},     // no binary fraction on the way
        {"25.555", PM::Enc::SegTemp, 12556},    // 2555.5 -> even 2556
        {"25.545", PM::Enc::SegTemp, 12554},    // 2554.5 -> even 2554
        {"0.575", PM::Enc::SegTemp, 10058},     // 57.5 -> 58
        {"100.0", PM::Enc::SegHum, 1000},
        {"12.5", PM::Enc::AlarmSv, 31250},
        {"12.34", PM::Enc::AlarmSv, 31234},
        {"10.0", PM::Enc::AlarmHys, 100},
        {"", PM::Enc::StartTemp, 1000},          // empty reads as 0
        {"abc", PM::Enc::SegHum, 0},
        {"12abc", PM::Enc::Repeat, 12},          // the leading number
        {"2.5", PM::Enc::Repeat, 2},             // whole items round half to even
        {"3.5", PM::Enc::Link, 4},
        // Clamped to the nearest bound of the item or of the word.
        {"-1", PM::Enc::Repeat, 0},
        {"70000", PM::Enc::Link, 65535},
        {"7000", PM::Enc::WaitRange, 65535},
        {"-0.5", PM::Enc::WaitRange, 0},
        {"250", PM::Enc::SegTemp, 30000},
        {"-150", PM::Enc::SegTemp, 0},
        {"101", PM::Enc::RepeatSeg, 100},
        {"256", PM::Enc::RepeatCount, 255},
        {"-400", PM::Enc::AlarmSv, 0},           // below -300.00
        {"999.99", PM::Enc::AlarmSv, 65535},     // above 355.35
        {"-5", PM::Enc::AlarmHys, 0},            // a negative hysteresis has no word
        {"120", PM::Enc::WaitHours, 99},
        {"60", PM::Enc::Minutes, 59},
        {"300", PM::Enc::SegHours, 255},
        {"1e30", PM::Enc::Link, 65535},          // beyond 64 bits
        {"-1e30", PM::Enc::Link, 0},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(PM::encode(QString::fromUtf8(c.entry), c.enc), c.word) << c.entry;
}

TEST(ProgramModel, PackedWords)
{
    EXPECT_EQ(PM::pack(1, 30), 286);    // wait time 1:30
    EXPECT_EQ(PM::pack(255, 59), 65339); // segment time 255:59
    EXPECT_EQ(PM::pack(1, 7), 263);     // humidity alarm, code 7
    EXPECT_EQ(PM::hi(261), 1);          // wait on
    EXPECT_EQ(PM::lo(261), 5);          // alarms 1 and 3
}

struct DecodeCase {
    const char* cell;
    PM::Encoding enc;
    int decimals;
    const char* shown;
};

TEST(ProgramModel, WordsAreShownAsTheirValues)
{
    const DecodeCase cases[] = {
        {"1255", PM::Enc::StartTemp, 1, "25.5"},
        {"", PM::Enc::StartTemp, 1, "-100.0"},     // an empty item 8
        {"", PM::Enc::SegTemp, 2, "-100.00"},      // an empty segment item 1
        {"12500", PM::Enc::SegTemp, 2, "25.00"},
        {"10005", PM::Enc::SegTemp, 2, "0.05"},
        {"9995", PM::Enc::SegTemp, 2, "-0.05"},
        {"600", PM::Enc::StartHum, 1, "60.0"},
        {"5", PM::Enc::WaitRange, 1, "0.5"},
        {"31250", PM::Enc::AlarmSv, 2, "12.50"},   // temperature alarm: 2 decimals
        {"31250", PM::Enc::AlarmSv, 1, "12.5"},    // humidity alarm: 1 decimal
        {"31255", PM::Enc::AlarmSv, 1, "12.6"},
        {"29945", PM::Enc::AlarmSv, 1, "-0.6"},
        {"30000", PM::Enc::AlarmSv, 2, "0.00"},
        {"100", PM::Enc::AlarmHys, 1, "10.0"},
        {"65535", PM::Enc::AlarmHys, 1, "6553.5"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(PM::decode(QString::fromUtf8(c.cell), c.enc, c.decimals), QString::fromUtf8(c.shown)) << c.cell;
}

TEST(ProgramModel, ClampedEntryTexts)
{
    EXPECT_EQ(PM::clampEntryText("250", PM::Enc::SegTemp), "200");
    EXPECT_EQ(PM::clampEntryText("-150", PM::Enc::SegTemp), "-100");
    EXPECT_EQ(PM::clampEntryText("25.5", PM::Enc::SegTemp), "25.5");
    EXPECT_EQ(PM::clampEntryText("-1", PM::Enc::SegHum), "0");
    EXPECT_EQ(PM::clampEntryText("100.5", PM::Enc::SegHum), "100");
    EXPECT_EQ(PM::clampEntryText("-400", PM::Enc::AlarmSv), "-300");
    EXPECT_EQ(PM::clampEntryText("400", PM::Enc::AlarmSv), "355.35");
    EXPECT_TRUE(PM::inRange("200", PM::Enc::SegTemp));
    EXPECT_FALSE(PM::inRange("200.01", PM::Enc::SegTemp));
}

TEST(ProgramModel, CellWords)
{
    EXPECT_EQ(PM::cellWord(""), 0);
    EXPECT_EQ(PM::cellWord("65535"), 65535);
    EXPECT_EQ(PM::cellWord("65536"), -1);
    EXPECT_EQ(PM::cellWord("-1"), -1);
    EXPECT_EQ(PM::cellWord("2.5"), 2);
    EXPECT_EQ(PM::cellValue("x"), 0);
}

TEST(ProgramModel, ResetDefaults)
{
    // The reset is a request whose entries are the record's reset values; the
    // store (the controller's) is not touched.
    ParameterStore store;
    for (int k = 1; k <= 81; ++k)
        store.sprdPD.setText(k, 7, "9");
    const LinkRequest r = PM::resetPattern(7);
    EXPECT_EQ(r.code, 205);
    EXPECT_EQ(r.pattern, 7);
    ASSERT_EQ(r.entries.size(), 81);
    for (const StoreCell& c : r.entries) {
        QString want = "0";
        if (c.col == 5 || c.col == 7)
            want = "1";
        else if (c.col == 8)
            want = "1000";
        else if (c.col == 71 || c.col == 74 || c.col == 77 || c.col == 80)
            want = "30000";
        else if (c.col == 72 || c.col == 75 || c.col == 78 || c.col == 81)
            want = "100";
        EXPECT_EQ(c.grid, StoreGrid::PD);
        EXPECT_EQ(c.row, 7);
        EXPECT_EQ(c.entry, want) << c.col;
    }
    EXPECT_EQ(store.sprdPD.text(8, 7), "9");
    // Shown: start temperature 0.0, start humidity 0.0, alarms 0.00 and 10.0.
    EXPECT_EQ(PM::decode(r.entryFor(StoreGrid::PD, 8, 7)->entry, PM::Enc::StartTemp, 1), "0.0");
    EXPECT_EQ(PM::decode(r.entryFor(StoreGrid::PD, 71, 7)->entry, PM::Enc::AlarmSv, 2), "0.00");
    EXPECT_EQ(PM::decode(r.entryFor(StoreGrid::PD, 72, 7)->entry, PM::Enc::AlarmHys, 1), "10.0");
}

TEST(ProgramModel, NamesAreCutAtAWholeCharacter)
{
    const QString fourteen = QString(14, QChar(0xAC00)); // 14 Hangul syllables: 28 bytes
    EXPECT_EQ(PM::fitName(fourteen), fourteen);
    const QByteArray field = Cp949::field(fourteen);
    ASSERT_EQ(field.size(), 29);
    EXPECT_EQ(field[28], '\0');
    EXPECT_NE(field[27], '\0');
    // 15 syllables would be 30 bytes: the 15th does not fit and is not split.
    EXPECT_EQ(PM::fitName(fourteen + QChar(0xAC01)), fourteen);
    EXPECT_EQ(PM::fitName("A" + fourteen + "B"), "A" + fourteen);
    EXPECT_EQ(Cp949::byteLength(PM::fitName(QString(40, 'x'))), 29);
}

// A pattern of the store with the given segments (temperature, humidity, hours, minutes).
struct Seg {
    const char* t;
    const char* h;
    int hours, minutes;
};

TEST(PatternRunList, BuildsTheRunListAndItsCurve)
{
    ParameterStore store;
    Spread &pd = store.sprdPD, &sd = store.sprdSD;
    Spread run;
    PatternRunList::setUp(run);
    const Seg segs[] = {{"12500", "500", 0, 30}, {"18000", "900", 1, 0}};
    pd.setText(1, 4, "2");
    for (int s = 1; s <= 2; ++s) {
        sd.setText(PM::sdColumn(s, 1), 4, segs[s - 1].t);
        sd.setText(PM::sdColumn(s, 2), 4, segs[s - 1].h);
        sd.setText(PM::sdColumn(s, 4), 4, QString::number(PM::pack(segs[s - 1].hours, segs[s - 1].minutes)));
    }
    PatternRunList::build(run, store, 4);
    ASSERT_EQ(run.maxRows(), 2);
    EXPECT_EQ(run.text(1, 1), "");
    EXPECT_EQ(run.text(2, 2), "2");
    EXPECT_EQ(run.text(3, 1), "25.00");
    EXPECT_EQ(run.text(4, 2), "90.0");
    EXPECT_EQ(run.text(5, 2), "60");
    EXPECT_EQ(run.text(5, 0), "minute");
    const auto c = PatternRunList::curve(run);
    EXPECT_EQ(c.temperature, QVector<QPointF>({{0, 0}, {30, 25}, {90, 80}}));
    EXPECT_EQ(c.humidity, QVector<QPointF>({{0, 0}, {30, 50}, {90, 90}}));

    // 255 h 59 min is 15359 minutes; empty cells within the count plot at
    // -100 degrees, 0 %RH and add nothing.
    pd.setText(1, 5, "2");
    sd.setText(PM::sdColumn(1, 4), 5, "65339");
    PatternRunList::build(run, store, 5);
    EXPECT_EQ(run.text(5, 1), "15359");
    const auto c5 = PatternRunList::curve(run);
    EXPECT_EQ(c5.temperature.last(), QPointF(15359, -100));
    EXPECT_EQ(c5.humidity.last(), QPointF(15359, 0));

    // No pattern, or none of its segments: the origin alone.
    for (int p : {0, 6, 301}) {
        PatternRunList::build(run, store, p);
        EXPECT_EQ(run.maxRows(), 0);
        EXPECT_EQ(PatternRunList::curve(run).temperature, QVector<QPointF>({{0, 0}}));
    }
}

} // namespace
