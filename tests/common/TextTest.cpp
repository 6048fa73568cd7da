/*
 * Checks four text helpers: Cp949 encoding and fixed-size zero-padded fields that never split a
 * character, LeadingNumber reading a number at the start of a text with exact half-to-even
 * rounding on its decimal digits, Num and NumberFormat conversions and layouts, and ErrLog's one
 * line per call. Saturation, underflow and texts of any length are covered as well as ordinary
 * values.
 */
#include "Cp949.h"
#include "ErrLog.h"
#include "LeadingNumber.h"
#include "NumberFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

#include <limits>

TEST(Cp949, RoundTripAndFields)
{
    const QString text = QStringLiteral("양호 Test");
    const QByteArray bytes = Cp949::encode(text);
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("bee7c8a3"));
    EXPECT_EQ(Cp949::decode(bytes), text);
    // Each of the two syllables takes two bytes.
    EXPECT_EQ(Cp949::byteLength(QStringLiteral("한글")), 4);

    // 14 Hangul syllables are 28 bytes; a 15th would need 30: it is left out, not split.
    const QString long15 = QString(15, QChar(0xD55C));
    const QByteArray f = Cp949::field(long15);
    // 14 syllables fill 28 bytes, and the 29th byte is zero padding.
    ASSERT_EQ(f.size(), 29);
    EXPECT_EQ(f.at(28), '\0');
    EXPECT_EQ(Cp949::decode(f), QString(14, QChar(0xD55C)));

    // ASCII fills exactly; the decoder stops at the zero padding.
    EXPECT_EQ(Cp949::field(QStringLiteral("ABC")).size(), 29);
    EXPECT_EQ(Cp949::decode(Cp949::field(QStringLiteral("ABC"))), QStringLiteral("ABC"));
    // With no zero byte left in a full field, the decoder stops at 29 characters.
    EXPECT_EQ(Cp949::decode(Cp949::field(QString(40, u'x'))).size(), 29);
}

// Bytes as the Windows suite writes them: a path with backslashes, and
// syllables outside KS X 1001 that only the Windows code page has.
TEST(Cp949, WindowsCodePageBytes)
{
    const struct {
        const char* utf8;
        QByteArray bytes;
    } cases[] = {
        {"C:\\QZ415_DATA", QByteArray("C:\\QZ415_DATA")},
        {"가", QByteArray::fromHex("b0a1")},
        {"똠", QByteArray::fromHex("8c63")},
        {"펲", QByteArray::fromHex("bc84")},
        {"℃", QByteArray::fromHex("a1c9")},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(Cp949::encode(text), c.bytes) << c.utf8;
        // Each text must encode to its bytes and decode back to the same text.
        EXPECT_EQ(Cp949::decode(c.bytes), text) << c.utf8;
    }
}

TEST(Cp949, FieldsHoldTheirSizeForAnyText)
{
    // Unpaired surrogates and a Latin letter, which a byte budget must still measure and cut.
    const QString unpaired = QString(QChar(0xD9B4)) + QChar(0xD9B6) + QChar(0x00C4);
    const QString texts[] = {unpaired, QString(QChar(0xDC00)) + QStringLiteral("한글"),
                             QStringLiteral("A") + QChar(0xD800), QString(30, QChar(0xD9B4)), QStringLiteral("한글한글")};
    for (const QString& text : texts) {
        for (int size : {1, 2, 3, 4, 5, 29}) {
            // Every text gives a field of exactly size bytes, even size 1.
            EXPECT_EQ(Cp949::field(text, size).size(), size);
            const QString cut = Cp949::cutToBytes(text, size);
            EXPECT_LE(Cp949::byteLength(cut), size);
            EXPECT_TRUE(text.startsWith(cut));
        }
    }
    // "한글한글" is 8 bytes; a third syllable would make 6, past 5, so only "한글" fits.
    EXPECT_EQ(Cp949::cutToBytes(QStringLiteral("한글한글"), 5), QStringLiteral("한글"));
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct {
        const char* text;
        bool found;
        double value;
    } cases[] = {
        {"  2", true, 2},      {"0.5", true, 0.5},    {"-1", true, -1},      {"+7abc", true, 7},
        {"1e3", true, 1000},   {"2.5E-1x", true, 0.25}, {"12e", true, 12},   {"abc", false, 0},
        {"", false, 0},        {"-", false, 0},       {".5", true, 0.5},     {"3.", true, 3},
        {"007", true, 7},      {"1e20", true, 1e20},  {" - 5", false, 0},
    };
    for (const auto& c : cases) {
        const LeadingNumber n(QString::fromUtf8(c.text));
        EXPECT_EQ(n.found(), c.found) << c.text;
        EXPECT_DOUBLE_EQ(n.toDouble(), c.value) << c.text;
        EXPECT_DOUBLE_EQ(Num::Val(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    // whole() allows trailing spaces but no other trailing text.
    EXPECT_TRUE(LeadingNumber(QStringLiteral(" 12 ")).whole());
    EXPECT_FALSE(LeadingNumber(QStringLiteral("12a")).whole());
}

// Beyond a double's range: too small reads as zero with its sign, too large
// saturates.
TEST(LeadingNumber, UnderflowIsZeroAndOverflowSaturates)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
        bool negative;
    } cases[] = {
        {"1e-400", 0, false}, {"-1e-400", 0, true}, {"0.000001e-399", 0, false}, {"123e-402", 0, false},
        {"1e400", kInf, false}, {"-1e400", -kInf, true}, {"0.001e312", kInf, false}, {"1e-300", 1e-300, false},
    };
    // 123e-402 is 1.23e-400 and 0.000001e-399 is 1e-405, both below the smallest double, so 0;
    // 0.001e312 is 1e309, above the largest, so infinity; signbit shows that -1e-400 keeps its
    // minus sign as -0.
    for (const auto& c : cases) {
        const double v = LeadingNumber(QString::fromLatin1(c.text)).toDouble();
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(std::signbit(v), c.negative) << c.text;
    }
}

TEST(LeadingNumber, IntegerIsAWholeTextWithoutFraction)
{
    // "120e-1" is 12 and "5e1" is 50, so they are integers, while "12e-1" is 1.2 and is not.
    for (const char* yes : {"7", " 007 ", "-3", "+4", "7.0", "7.", "5e1", "1.5e1", "0", "120e-1"})
        EXPECT_TRUE(LeadingNumber(QString::fromLatin1(yes)).integer()) << yes;
    for (const char* no : {"7.5", "7x", "", " ", "abc", "1e-1", "12e-1", "0.5", "5,", "- 5"})
        EXPECT_FALSE(LeadingNumber(QString::fromLatin1(no)).integer()) << no;
}

TEST(LeadingNumber, RoundsHalfToEvenOnTheDecimalText)
{
    struct {
        const char* text;
        int scale;
        qint64 expected;
    } cases[] = {
        {"0.5", 0, 0},    {"1.5", 0, 2},    {"2.5", 0, 2},     {"-2.5", 0, -2},   {"2.51", 0, 3},
        {"0.575", 2, 58}, {"0.565", 2, 56}, {"1.005", 2, 100}, {"25.4", 2, 2540}, {"-20.5", 2, -2050},
        {"65.5", 1, 655}, {"1e2", 0, 100},  {"1234.5678", 2, 123457},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(QString::fromUtf8(c.text)).rounded(c.scale).value(), c.expected) << c.text;

    // 1e20 is beyond the qint64 maximum of about 9.22e18.
    EXPECT_FALSE(LeadingNumber(QStringLiteral("1e20")).rounded().has_value());
    bool ok = true;
    EXPECT_EQ(Num::ToInt32(QStringLiteral("1e20"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Num::ToInt32(QStringLiteral("2147483647"), &ok), 2147483647);
    EXPECT_TRUE(ok);
    // 12537 is 2537, "25.37" at scale 2, plus 10000.
    EXPECT_EQ(Num::Scaled(QStringLiteral("25.37"), 2, 10000).value(), 12537);
}

TEST(Num, RoundHalfEvenIsTotal)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const struct {
        double value;
        qint64 expected;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.4, 0}, {1e300, kMax}, {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax}, {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {9223372036854775808.0, kMax},
        {-9223372036854775808.0, kMin}, {9007199254740993.0, 9007199254740992},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num::RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(LeadingNumber, AHugeTextRoundsByItsDigitsAlone)
{
    const QString zeros(200000, u'0');
    struct {
        QString text;
        std::optional<qint64> expected;
    } cases[] = {
        {"2.5" + zeros, 2},                  // an exact half, however long
        {"2.5" + zeros + "1", 3},            // a nonzero digit far behind breaks the tie
        {"-2.5" + zeros + "1", -3},
        {"0." + zeros + "9", 0},             // far below one half
        {zeros + "7", 7},                    // leading zeros only
        {"1" + zeros, std::nullopt},         // does not fit 64 bits
        {QString(200000, u'9') + "x", std::nullopt},
        {"12345678901234567890123456789012345678901234567890e-40", 1234567890},
    };
    // The 200000-digit texts must round by their digits alone: the fifty digits scaled by e-40
    // give 1234567890.12…, which rounds to 1234567890.
    for (const auto& c : cases) {
        const LeadingNumber n(c.text);
        EXPECT_TRUE(n.found()) << c.text.left(20).toStdString();
        EXPECT_EQ(n.rounded(), c.expected) << c.text.left(20).toStdString();
    }
}

TEST(NumberFormat, FixedFormsAndDecimalPlaces)
{
    struct {
        double value;
        int intDigits, decimals;
        const char* expected;
    } cases[] = {
        {25.4, 3, 2, "025.40"}, {-20.5, 3, 2, "-020.50"}, {100, 2, 1, "100.0"}, {0, 2, 1, "00.0"},
        {25.345, 1, 2, "25.35"}, {-3.1, 1, 2, "-3.10"},    {0.004, 1, 2, "0.00"}, {1234.5, 1, 0, "1235"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::fixed(c.value, c.intDigits, c.decimals), QLatin1String(c.expected)) << c.expected;

    EXPECT_EQ(NumberFormat::byDecimalPlaces(25.456, 2), QStringLiteral("25.46"));
    EXPECT_EQ(NumberFormat::byDecimalPlaces(25.456, 1), QStringLiteral("25.5"));
    EXPECT_EQ(NumberFormat::byDecimalPlaces(25.456, 0), QStringLiteral("25"));
    // Asking for 3 places gives the same text as asking for 2.
    EXPECT_EQ(NumberFormat::byDecimalPlaces(25.456, 3), QStringLiteral("25.46"));
}

TEST(ErrLog, OneLineOfFourCommaFields)
{
    QTemporaryDir dir;
    ErrLog::write(dir.path(), 5, QStringLiteral("Overflow"), QStringLiteral("Disp_RCV"));
    ErrLog::write(dir.path(), -1, QStringLiteral("a, b"), QStringLiteral("btnFileSave_Click"));
    QFile f(ErrLog::filePath(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Each line ends in CR LF, so splitting on LF leaves a CR on each line and an empty last
    // piece.
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(",5,Overflow,Disp_RCV\r"));
    EXPECT_EQ(lines[0].split(',').size(), 4);
    EXPECT_EQ(QByteArray(lines[0]).left(19).size(), 19);
    // Commas inside a message are written as they are, so "a, b" adds a fifth field.
    EXPECT_EQ(lines[1].split(',').size(), 5);

    // A folder that does not exist: silently nothing.
    ErrLog::write(dir.filePath(QStringLiteral("missing")), 1, QStringLiteral("x"), QStringLiteral("y"));
    // Writing into a missing folder creates no file and reports nothing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/Err.LOG"))));
}
