/*
 * Feeds bytes into a ReceiveBuffer and checks what ReplyParser::ParseReply returns, Incomplete,
 * Complete or NoStx, and what stays in the buffer. On a complete reply the buffer holds only that
 * reply: leading noise, rejected frames, trailing bytes and a checked sum are gone. The expected
 * length follows the command and, for item reads, the echoed item number, and a screen read
 * reports progress through onProgress. ReceiveBuffer positions are one-based, with 0 for none.
 */
#include "Frame.h"
#include "ReplyParser.h"

#include <gtest/gtest.h>

namespace {

// A reply frame: STX, address, command, ",OK,", body, ETX CR LF [, sum].
QByteArray reply(const char* cmd, const QByteArray& body, bool sum = false, const char* status = ",OK,",
                 const char* addr = "001")
{
    QByteArray f;
    f.append(Frame::STX);
    f.append(addr);
    f.append(cmd);
    f.append(status);
    f.append(body);
    f.append("\x03\r\n");
    return sum ? Frame::withSum(f) : f;
}

// All 45 body bytes equal ETX, so the end is found only by length: 1 + 3 + 3 + 4 + 45 + 3 = 59
// bytes, with ETX at position 57.
QByteArray rcvReply(bool sum = false) { return reply("RCV", QByteArray(45, '\x03'), sum); }

struct Parse {
    ReceiveBuffer buf;
    // buf is declared before parser, so it is built first and the parser gets a finished buffer;
    // run appends to that same buffer before each parse.
    ReplyParser parser{buf};
    int run(const QByteArray& bytes, bool sum = false)
    {
        buf.append(bytes);
        return parser.ParseReply(sum);
    }
};

} // namespace

TEST(ReplyParser, ShortBufferIsLeftAlone)
{
    Parse p;
    // 13 bytes is one fewer than the 14-byte WHO reply, the shortest here, so nothing is scanned
    // or dropped.
    EXPECT_EQ(p.run("noise-noise12"), ReplyParser::Incomplete);
    EXPECT_EQ(p.buf.count(), 13);
}

TEST(ReplyParser, CompleteRepliesAndWhatStaysInTheBuffer)
{
    const QByteArray rcv = rcvReply();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool sum;
        int result;
        QByteArray bufferAfter; // checked when result is Complete
        const char* cmd;
    } cases[] = {
        {"noise before a reply is dropped", QByteArray("xyz\x01") + rcv, false, 0, rcv, "RCV"},
        {"two replies: the second is cut off", rcv + rcvReply(), false, 0, rcv, "RCV"},
        {"reply with sum: sum bytes removed", rcvReply(true), true, 0, rcv, "RCV"},
        {"NG status dropped, next reply taken", reply("RCV", QByteArray(45, 0), false, ",NG,") + rcv, false, 0, rcv,
         "RCV"},
        {"letters in the address dropped", QByteArray("\x02" "0A1") + rcv, false, 0, rcv, "RCV"},
        {"unknown command RSP dropped", reply("RSP", QByteArray(10, 'a')) + rcv, false, 0, rcv, "RCV"},
        {"WSP accepted as a write acknowledgement", reply("WSP", "0001"), false, 0, reply("WSP", "0001"), "WSP"},
        {"any address accepted", reply("WUP", "0001", false, ",OK,", "777"), false, 0,
         reply("WUP", "0001", false, ",OK,", "777"), "WUP"},
        {"RRP one item", reply("RRP", QByteArray("0001,\x01\x02")), false, 0, reply("RRP", QByteArray("0001,\x01\x02")),
         "RRP"},
        {"RTD", reply("RTD", QByteArray("0012,") + QByteArray(29, 'n')), false, 0,
         reply("RTD", QByteArray("0012,") + QByteArray(29, 'n')), "RTD"},
    };
    for (const auto& c : cases) {
        Parse p;
        // Every case expects 0 and a buffer holding exactly the reply taken, so ASSERT stops a
        // case before its buffer is read.
        ASSERT_EQ(p.run(c.bytes, c.sum), c.result) << c.name;
        EXPECT_EQ(p.buf.bytes().toHex(), c.bufferAfter.toHex()) << c.name;
        EXPECT_EQ(p.parser.ReplyCmd(), QLatin1String(c.cmd)) << c.name;
    }
}

TEST(ReplyParser, LengthFollowsTheEchoedItemNumber)
{
    const QByteArray all = reply("RRP", QByteArray("0000,") + QByteArray(34, '\x07'));
    // 1 + 3 + 3 + 4 + "0000," + 34 data + 3 = 53; item 0 asks for all 34 data bytes.
    ASSERT_EQ(all.size(), 53);
    for (bool sum : {false, true}) {
        const QByteArray frame = sum ? Frame::withSum(all) : all;
        Parse p;
        // One byte short is Incomplete; the last byte completes it, and with a sum the two sum
        // bytes are cut, leaving 53.
        EXPECT_EQ(p.run(frame.left(frame.size() - 1), sum), ReplyParser::Incomplete) << sum;
        EXPECT_EQ(p.run(frame.right(1), sum), ReplyParser::Complete) << sum;
        EXPECT_EQ(p.buf.count(), 53);
    }
    const QByteArray rup1 = reply("RUP", QByteArray("0392,\xff\xff", 7));
    // A nonzero item is one word: 1 + 3 + 3 + 4 + 5 + 2 + 3 = 21 bytes.
    EXPECT_EQ(rup1.size(), 21);
    Parse p;
    EXPECT_EQ(p.run(rup1), ReplyParser::Complete);
}

TEST(ReplyParser, BadSumEmptiesTheBuffer)
{
    QByteArray bad = rcvReply(true);
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x55);
    Parse p;
    // A failed sum empties the whole buffer, the good reply behind it too, and the result is
    // NoStx.
    EXPECT_EQ(p.run(bad + rcvReply(true), true), ReplyParser::NoStx);
    EXPECT_EQ(p.buf.count(), 0);
}

TEST(ReplyParser, BadTailDropsTheExpectedLength)
{
    QByteArray broken = rcvReply();
    broken[57 - 1] = 'X'; // ETX position 57
    Parse p;
    // With no ETX at position 57, the broken frame's expected length is dropped and the next good
    // reply is taken.
    EXPECT_EQ(p.run(broken + rcvReply()), ReplyParser::Complete);
    EXPECT_EQ(p.buf.bytes(), rcvReply());
}

TEST(ReplyParser, WhoIsCompleteOnceItsHeadIsIn)
{
    Parse p;
    EXPECT_EQ(p.run(QByteArray("\x02" "001WHO,OK,QZ")), ReplyParser::Incomplete); // 13 bytes
    EXPECT_EQ(p.run("4"), ReplyParser::Complete);
    EXPECT_EQ(p.parser.ReplyCmd(), QStringLiteral("WHO"));
    EXPECT_EQ(p.buf.count(), 14); // nothing is cut from a WHO reply
}

TEST(ReplyParser, NoStxAndScreenProgress)
{
    Parse noise;
    // 40 bytes without any STX.
    EXPECT_EQ(noise.run(QByteArray(40, 'z')), ReplyParser::NoStx);

    Parse p;
    int progress = -1;
    p.parser.onProgress = [&](int v) { progress = v; };
    QByteArray screen = reply("RCS", QByteArray(76800, '\x02'));
    ASSERT_EQ(screen.size(), 76814);
    EXPECT_EQ(p.run(screen.left(76814 / 2)), ReplyParser::Incomplete);
    // 38407 of 76814 bytes is exactly half, reported as 50.
    EXPECT_EQ(progress, 50);
    EXPECT_EQ(p.run(screen.mid(76814 / 2)), ReplyParser::Complete);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(p.buf.count(), 76814);
}

TEST(ReceiveBuffer, HeadAndTailOperations)
{
    ReceiveBuffer b;
    b.append(QByteArray("ab\x02" "cd\x02", 6));
    // STX sits at positions 3 and 6; searching from 7 finds none, so the result is 0.
    EXPECT_EQ(b.FindStx(1), 3);
    EXPECT_EQ(b.FindStx(4), 6);
    EXPECT_EQ(b.FindStx(7), 0);
    b.DropHeadCols(2);
    EXPECT_EQ(b.at(1), 2);
    // After two head bytes go, the buffer is STX c d STX; truncating at 3 keeps the two bytes
    // before it, and reading past the end gives 0.
    b.TruncateBuffer(3);
    EXPECT_EQ(b.count(), 2);
    EXPECT_EQ(b.at(5), 0);
}
