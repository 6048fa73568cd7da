// The value encodings of the system editors as one table: value text to
// word, word to shown text, and the check of an entry against its bounds.

#include "ValueEncoding.h"

#include <gtest/gtest.h>

namespace {

using namespace ValueEncoding;

// Pairs an encoding with a label that is streamed into each failure message, so a failing row
// shows which encoding it used.
struct Named {
    const char* name;
    Encoding encoding;
};

// The rows expect T to be (value + 100) × 100, so "25.5" gives 12550, with words from 0 to 65535,
// so "555.36" and "-100.01" give no word; ties go to the even word, as "0.575" gives 10058 and
// "0.565" gives 10056.
TEST(ValueEncoding, WordFromValueText)
{
    struct Case {
        Named enc;
        const char* text;
        int word; // -1: no word
    };
    // For A, text with no leading number reads as 0, and "12abc" keeps its leading 12; D1 scales
    // by ten, so "2.35" lands on the even 24.
    const Case cases[] = {
        {{"T", T}, "-100", 0},        {{"T", T}, "0", 10000},       {{"T", T}, "200.00", 30000},
        {{"T", T}, "25.5", 12550},    {{"T", T}, "-100.01", -1},    {{"T", T}, "555.35", 65535},
        {{"T", T}, "555.36", -1},     {{"H", H}, "100.0", 20000},   {{"H", H}, "1.5", 10150},
        {{"V", V}, "5.00", 500},      {{"V", V}, "100.0", 10000},   {{"V", V}, "-0.01", -1},
        {{"G", G}, "0.01", 1},        {{"G", G}, "2.00", 200},      {{"OUT", OUT}, "-5.00", 0},
        {{"OUT", OUT}, "105.00", 11000}, {{"D1", D1}, "100.0", 1000}, {{"D1", D1}, "2.25", 22},
        {{"D1", D1}, "2.75", 28},     {{"D1", D1}, "2.35", 24},     {{"TZ", TZ}, "-100.0", 0},
        {{"TZ", TZ}, "200.0", 3000},  {{"A", A}, "65535", 65535},   {{"A", A}, "65536", -1},
        {{"A", A}, "30.5", 30},       {{"A", A}, "31.5", 32},       {{"A", A}, "", 0},
        {{"A", A}, "abc", 0},         {{"A", A}, "12abc", 12},      {{"T", T}, "0.575", 10058},
        {{"T", T}, "0.565", 10056},
    };
    for (const Case& c : cases) {
        const auto w = c.enc.encoding.word(QString::fromLatin1(c.text));
        if (c.word < 0) {
            EXPECT_FALSE(w) << c.enc.name << " " << c.text;
        } else {
            // value_or(-1) makes a missing word fail the comparison as -1 instead of reading an
            // empty optional.
            EXPECT_EQ(w.value_or(-1), c.word) << c.enc.name << " " << c.text;
        }
    }
}

// ByDP shows dp decimals, at most two as the row with 7 shows; Fixed1 and Fixed2 ignore dp, Plain
// drops trailing zeros (9500 shows "-5"), and TwoDigits pads to two digits.
TEST(ValueEncoding, ShownTextFromWord)
{
    struct Case {
        Named enc;
        int raw;
        Format format;
        int dp;
        const char* shown;
    };
    const Case cases[] = {
        {{"T", T}, 12560, Format::ByDP, 1, "25.6"},   {{"T", T}, 12560, Format::ByDP, 0, "26"},
        {{"T", T}, 12560, Format::ByDP, 2, "25.60"},  {{"T", T}, 0, Format::ByDP, 2, "-100.00"},
        {{"T", T}, 12560, Format::ByDP, 7, "25.60"},  {{"H", H}, 0, Format::Fixed1, 0, "-100.0"},
        {{"H", H}, 10150, Format::Fixed1, 2, "1.5"},  {{"T", T}, 9500, Format::Plain, 2, "-5"},
        {{"T", T}, 12550, Format::Plain, 2, "25.5"},  {{"T", T}, 10000, Format::Plain, 2, "0"},
        {{"V", V}, 500, Format::ByDP, 2, "5.00"},     {{"OUT", OUT}, 0, Format::Fixed2, 0, "-5.00"},
        {{"D1", D1}, 455, Format::Fixed1, 0, "45.5"}, {{"TZ", TZ}, 1000, Format::Fixed1, 0, "0.0"},
        {{"A", A}, 5, Format::TwoDigits, 0, "05"},    {{"G", G}, 125, Format::Fixed2, 0, "1.25"},
        {{"T", T}, 8000, Format::Fixed2, 0, "-20.00"},
    };
    // value() turns the word back into a number before format() builds the text, so each row
    // checks both steps together.
    for (const Case& c : cases)
        EXPECT_EQ(format(c.enc.encoding.value(c.raw), c.format, c.dp), QString::fromLatin1(c.shown))
            << c.enc.name << " " << c.raw;
}

// An entry inside the bounds comes back as typed, while one outside is clamped to the nearer bound
// and written in the bound's format, so "250" against 200 with Fixed2 gives "200.00".
TEST(ValueEncoding, CheckOfAnEntry)
{
    struct Case {
        const char* text;
        Bounds bounds;
        Encoding encoding;
        const char* result;
    };
    // The encoding's step and word range narrow the bounds further: D1 under 99.99 gives 99.9, V
    // turns -50 into 0.00, and with bounds of ±1e9 T clamps 600 to 555.35.
    const Case cases[] = {
        {"250", {-100, 200, Format::Fixed2}, T, "200.00"},
        {"-150", {-100, 200, Format::Fixed2}, T, "-100.00"},
        {"200", {-100, 200, Format::Fixed2}, T, "200"},           // a bound stays as typed
        {"-150", {-99.99, 200, Format::Fixed2}, T, "-99.99"},
        {"250", {-100, 199.99, Format::Fixed2}, T, "199.99"},
        {"150", {0, 100, Format::Fixed1}, V, "100.0"},
        {"-5", {0, 100, Format::Fixed1}, V, "0.0"},
        {"120", {0, 99.9, Format::Fixed1}, V, "99.9"},
        {"120", {0, 99.99, Format::Fixed1}, D1, "99.9"},         // rounded into the range
        {"0", {0.01, 100, Format::Fixed2}, T, "0.01"},
        {"-7", {-5, 104.99, Format::Fixed2}, OUT, "-5.00"},
        {"-25", {-20, 20, Format::Fixed0}, T, "-20"},
        {"-50", {-100, 200, Format::Fixed2}, V, "0.00"},          // V carries no negative value
        {"1000", {0, 999, Format::Fixed0}, A, "999"},
        {"1", {2, 180, Format::Fixed0}, A, "2"},
        {"abc", {2, 180, Format::Fixed0}, A, "2"},                // no number reads as 0
        {"-1000", {-1e9, 1e9, Format::Plain}, T, "-100"},         // only the word's range
        {"600", {-1e9, 1e9, Format::Plain}, T, "555.35"},
        {"70000", {-1e9, 1e9, Format::Plain}, A, "65535"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checked(QString::fromLatin1(c.text), c.bounds, c.encoding, 2), QString::fromLatin1(c.result))
            << c.text;
}

} // namespace
