/*
 * Checks the request frames Frame builds against expected bytes, their lengths with and without a
 * two-byte sum, the sum arithmetic and its check, and the inputs the builders refuse by returning
 * an empty array. A frame runs STX, a three-digit address, a three-letter command, comma-led
 * four-digit fields, any raw data, then ETX CR LF.
 */
#include "Frame.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::hex;

struct FrameCase {
    const char* name;
    QByteArray frame;
    QByteArray expected;
};

TEST(Frame, RequestsMatchTheByteTables)
{
    const FrameCase cases[] = {
        {"WHO dev 1", Frame::WHO(1), hex("02 30 30 31 57 48 4F 03 0D 0A")},
        {"WHO dev 1 with sum", Frame::WHO(1, true), hex("02 30 30 31 57 48 4F 03 0D 0A 01 9B")},
        {"RRP all dev 5", Frame::RRP(5, 0), hex("02 30 30 35 52 52 50 2C 30 30 30 30 03 0D 0A")},
        {"RCV dev 999", Frame::RCV(999), QByteArray("\x02" "999RCV\x03\r\n")},
        {"RCS dev 12", Frame::RCS(12), QByteArray("\x02" "012RCS\x03\r\n")},
        {"RUP item 80", Frame::RUP(1, 80), QByteArray("\x02" "001RUP,0080\x03\r\n")},
        {"RTD 311", Frame::RTD(3, 311), QByteArray("\x02" "003RTD,0311\x03\r\n")},
        {"RPD p 300 n 81", Frame::RPD(1, 300, 81), QByteArray("\x02" "001RPD,0300,0081\x03\r\n")},
        {"RSD p 2 s 100 n 0", Frame::RSD(1, 2, 100, 0), QByteArray("\x02" "001RSD,0002,0100,0000\x03\r\n")},
        {"WRP one word", Frame::WRP(1, 3, hex("12 34")), QByteArray("\x02" "001WRP,0003,\x12\x34\x03\r\n")},
        {"WPD one word", Frame::WPD(1, 7, 2, hex("00 05")), QByteArray("\x02" "001WPD,0007,0002,\x00\x05\x03\r\n", 23)},
        {"WSD one word", Frame::WSD(1, 7, 3, 4, hex("01 02")), QByteArray("\x02" "001WSD,0007,0003,0004,\x01\x02\x03\r\n")},
        // Data bytes that look like frame bytes travel unchanged.
        {"WUP data 03 02", Frame::WUP(1, 1, hex("03 02")), QByteArray("\x02" "001WUP,0001,\x03\x02\x03\r\n")},
    };
    // Both sides are compared as spaced hex, so a failure prints zero and control bytes readably.
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST(Frame, LengthsOfEveryRequestWithAndWithoutSum)
{
    const QByteArray words392(784, '\x11');
    struct {
        const char* name;
        QByteArray plain, summed;
        int len;
    } cases[] = {
        {"RPD", Frame::RPD(1, 1, 0), Frame::RPD(1, 1, 0, true), 20},
        {"RSD", Frame::RSD(1, 1, 1, 0), Frame::RSD(1, 1, 1, 0, true), 25},
        {"WRP all", Frame::WRP(1, 0, QByteArray(34, 1)), Frame::WRP(1, 0, QByteArray(34, 1), true), 50},
        {"WUP all", Frame::WUP(1, 0, words392), Frame::WUP(1, 0, words392, true), 800},
        {"WTD", Frame::WTD(1, 12, QByteArray(29, 'a')), Frame::WTD(1, 12, QByteArray(29, 'a'), true), 45},
        {"WPD all", Frame::WPD(1, 1, 0, QByteArray(162, 1)), Frame::WPD(1, 1, 0, QByteArray(162, 1), true), 183},
        {"WSD all", Frame::WSD(1, 1, 1, 0, QByteArray(58, 1)), Frame::WSD(1, 1, 1, 0, QByteArray(58, 1), true), 84},
    };
    // Each length is head, fields, data and three tail bytes: RPD is 1 + 3 + 3 + ",0001" + ",0000"
    // + 3 = 20, and WSD is 1 + 3 + 3 + 15 field bytes + a comma + 58 + 3 = 84.
    for (const auto& c : cases) {
        EXPECT_EQ(c.plain.size(), c.len) << c.name;
        EXPECT_EQ(c.summed.size(), c.len + 2) << c.name;
        EXPECT_EQ(c.summed.left(c.len), c.plain) << c.name;
        EXPECT_TRUE(Frame::VerifyFrameSum(c.summed)) << c.name;
    }
    // The 392 data words of a full write stand between the comma and ETX.
    const QByteArray wup = Frame::WUP(1, 0, words392);
    // 1 STX + 3 address + 3 command + ",0000," = 13 bytes come before the data, so the data ends
    // at 13 + 784 = 797, where ETX stands.
    EXPECT_EQ(wup.mid(13, 784), words392);
    EXPECT_EQ(wup.at(12), ',');
    EXPECT_EQ(wup.at(797), '\x03');
}

TEST(Frame, SumWrapsModulo65536)
{
    // 257 bytes of 255 make 65535; one more byte of 1 makes exactly 65536.
    QByteArray bytes(257, char(255));
    EXPECT_EQ(Frame::CalcFrameSum(bytes), 65535);
    bytes.append(char(1));
    EXPECT_EQ(Frame::CalcFrameSum(bytes), 0);
    EXPECT_EQ(Frame::withSum(bytes).right(2), hex("00 00"));
    bytes.append(char(255));
    // 65536 + 255 leaves 255, written 00 FF, so the high byte of the sum comes first.
    EXPECT_EQ(Frame::withSum(bytes).right(2), hex("00 FF"));

    QByteArray bad = Frame::WHO(1, true);
    // A summed WHO frame is 12 bytes, so index 11 is the last sum byte.
    bad[11] = char(bad.at(11) + 1);
    EXPECT_FALSE(Frame::VerifyFrameSum(bad));
    // One byte cannot hold a two-byte sum.
    EXPECT_FALSE(Frame::VerifyFrameSum(QByteArray("\x01")));
}

TEST(Frame, RefusesWhatWouldNameAnotherDevice)
{
    // The address field has three digits, so neither 1000 nor -1 fits.
    EXPECT_TRUE(Frame::WHO(1000).isEmpty());
    EXPECT_TRUE(Frame::WHO(-1).isEmpty());
    EXPECT_TRUE(Frame::RUP(1, 10000).isEmpty());
    EXPECT_TRUE(Frame::WTD(1, 0, QByteArray(29, 'a')).isEmpty());
    // Short data is padded, long data cut, to the exact word count.
    EXPECT_EQ(Frame::WUP(1, 5, QByteArray("\x01", 1)).size(), 18);
    EXPECT_EQ(Frame::WUP(1, 5, QByteArray(10, 1)).size(), 18);
}
