// Entry clamps, commit encodings and the display forms of stored raw words.

#include "RunEntry.h"
#include "Spread.h"

#include <gtest/gtest.h>

using namespace RunEntry;

namespace {

// One table row: the rule, the text as typed, and the text the clamp leaves in the box.
struct ClampCase {
    const Rule& rule;
    const char* typed;
    const char* shown;
};

TEST(RunEntry, ClampOnChange)
{
    // The rows show each rule's bounds: temperature -100..200, humidity 0..100, PID group 1..16,
    // start pattern up to 300, start segment up to 100, graph period 1..60. Empty text and a lone
    // "-" stay as typed for the temperature rule, but the PID group turns empty or non-numeric
    // text into "1". Fractions within range are kept, as in 25.5 and 1.5.
    const ClampCase cases[] = {
        {TemperatureSV(), "250", "200"},   {TemperatureSV(), "-150", "-100"}, {TemperatureSV(), "", ""},
        {TemperatureSV(), "-", "-"},       {TemperatureSV(), "25.5", "25.5"}, {TemperatureSV(), "200.01", "200"},
        {HumiditySV(), "-1", "0"},         {HumiditySV(), "100.5", "100"},    {PidGroup(), "", "1"},
        {PidGroup(), "17", "16"},          {PidGroup(), "abc", "1"},          {StartPattern(), "301", "300"},
        {StartPattern(), "0", "1"},        {StartSegment(), "101", "100"},    {GraphPeriod(), "0", "1"},
        {GraphPeriod(), "75", "60"},       {GraphPeriod(), "1.5", "1.5"},
    };
    // The typed text is streamed so that a failure names its row.
    for (const ClampCase& c : cases)
        EXPECT_EQ(clampOnChange(QString::fromUtf8(c.typed), c.rule), QString::fromUtf8(c.shown)) << c.typed;
}

struct CommitCase {
    const Rule& rule;
    const char* text;
    std::optional<qint64> word;
};

TEST(RunEntry, CommitClampsAgainAndEncodes)
{
    // Temperature words are (value + 100) × 100, so 25.5 gives 125.5 × 100 = 12550. Humidity words
    // are value × 10, so 55.55 gives 556, and graph-period words are seconds × 1000. Commit clamps
    // again: 250, 1e400 and -1e9 end at the bounds, and 0.2 s becomes 1 s = 1000. PID 2.5 gives 2
    // while 3.5 gives 4. "12abc" reads its leading digits, and empty or non-numeric text commits
    // nothing (nullopt).
    const CommitCase cases[] = {
        {TemperatureSV(), "25.5", 12550},   {TemperatureSV(), "-100", 0},      {TemperatureSV(), "200", 30000},
        {TemperatureSV(), "250", 30000},    {TemperatureSV(), "-1e9", 0},      {TemperatureSV(), "1e400", 30000},
        {TemperatureSV(), "0.005", 10000},  {TemperatureSV(), "0.015", 10002}, {TemperatureSV(), "", std::nullopt},
        {TemperatureSV(), "x", std::nullopt}, {HumiditySV(), "100", 1000},     {HumiditySV(), "55.55", 556},
        {HumiditySV(), "-3", 0},            {PidGroup(), "2.5", 2},            {PidGroup(), "3.5", 4},
        {PidGroup(), "0", 1},               {PidGroup(), "70000", 16},         {StartPattern(), "300", 300},
        {StartSegment(), "12abc", 12},      {GraphPeriod(), "1.5", 1500},      {GraphPeriod(), "0.2", 1000},
        {TemperatureSV(), "1e-400", 10000}, {TemperatureSV(), "-1e-400", 10000}, {HumiditySV(), "1e-400", 0},
    };
    for (const CommitCase& c : cases)
        EXPECT_EQ(commitWord(QString::fromUtf8(c.text), c.rule), c.word) << c.text;
}

TEST(RunEntry, WordBytesHighFirst)
{
    // Each word splits into high and low bytes: 12550 = 49 × 256 + 6.
    EXPECT_EQ(wordBytes(12550), (std::array<quint8, 2>{49, 6}));
    EXPECT_EQ(wordBytes(30000), (std::array<quint8, 2>{117, 48}));
    EXPECT_EQ(wordBytes(1000), (std::array<quint8, 2>{3, 232}));
    EXPECT_EQ(wordBytes(300), (std::array<quint8, 2>{1, 44}));
}

TEST(RunEntry, DisplayForms)
{
    // The Spread is built with 1 and 4. Texts are set by (column, row), and row 4 is never set.
    Spread g(1, 4);
    g.setText(1, 1, QStringLiteral("65535"));
    g.setText(1, 2, QStringLiteral("12.5"));
    g.setText(1, 3, QStringLiteral("abc"));
    // cell reads an integer: "12.5" gives 12, while text that is not a number and an empty cell
    // both give 0.
    EXPECT_EQ(cell(g, 1, 1), 65535);
    EXPECT_EQ(cell(g, 1, 2), 12);
    EXPECT_EQ(cell(g, 1, 3), 0);
    EXPECT_EQ(cell(g, 1, 4), 0);
    // Temperature is word / 100 − 100. Humidity text is word / 10 with one decimal, and output
    // text is word / 100 with two.
    EXPECT_DOUBLE_EQ(temperature(12550), 25.5);
    EXPECT_DOUBLE_EQ(temperature(0), -100);
    EXPECT_EQ(humidityText(505), QStringLiteral("50.5"));
    EXPECT_EQ(humidityText(0), QStringLiteral("0.0"));
    EXPECT_EQ(outputText(1234), QStringLiteral("12.34"));
    EXPECT_EQ(outputText(5), QStringLiteral("0.05"));
    EXPECT_EQ(padded(12, 4), QStringLiteral("0012"));
    EXPECT_EQ(padded(5, 3), QStringLiteral("005"));
    // 0x81 has only bits 7 and 0 set.
    EXPECT_TRUE(bitSet(0x81, 7));
    EXPECT_FALSE(bitSet(0x81, 6));
}

} // namespace
