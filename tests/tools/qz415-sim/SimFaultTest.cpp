// Each injected fault does what it says, and only to the replies it names.

#include "Frame.h"
#include "ReplyParser.h"
#include "SimFixture.h"

namespace {

// Fault tests share the fixture's in-process simulator and raw client; every test sets its fault
// options before startSim.
class SimFault : public SimFixture {
protected:
    // Four RRP requests for items 1..4, each answered in turn; returns what came back per request.
    QList<QByteArray> fourReplies(bool sum = false)
    {
        QList<QByteArray> out;
        for (int item = 1; item <= 4; ++item)
            out.append(client->exchange(Frame::RRP(1, item, sum), 21 + (sum ? 2 : 0)));
        return out;
    }
};

} // namespace

TEST_F(SimFault, SilentDeviceNeverAnswers)
{
    SimOptions o = quiet();
    o.devices = {1, 2};
    // silent=2 makes device 2 ignore everything it receives.
    ASSERT_TRUE(applyFaultOption("silent=2", o, nullptr));
    startSim(o);
    // Neither frame to device 2 is answered, so the next 21 bytes read must belong to device 1.
    client->send(Frame::WHO(2));
    client->send(Frame::RRP(2, 1));
    const QByteArray reply = client->exchange(Frame::RRP(1, 1), 21);
    EXPECT_EQ(reply.size(), 21);
    EXPECT_EQ(reply.mid(1, 3), QByteArray("001"));
    // The silent device's frames still reach the simulator and are recorded; only the reply is
    // held back.
    EXPECT_EQ(sim->receivedFrames().size(), 3);
}

TEST_F(SimFault, DropLeavesOutEveryNthReply)
{
    SimOptions o = quiet();
    ASSERT_TRUE(applyFaultOption("drop=2", o, nullptr));
    startSim(o);
    // The first reply carries its item number 0001 at bytes 11 to 14.
    EXPECT_EQ(client->exchange(Frame::RRP(1, 1), 21).mid(11, 4), QByteArray("0001"));
    // send, not exchange, because no reply will come for this request.
    client->send(Frame::RRP(1, 2)); // the second reply is dropped
    const QByteArray rest = client->exchange(Frame::RRP(1, 3), 21);
    EXPECT_EQ(rest.size(), 21);
    // The bytes that arrive belong to item 3, so no part of the second reply was sent late.
    EXPECT_EQ(rest.mid(11, 4), QByteArray("0003"));
}

TEST_F(SimFault, AlteredRepliesTable)
{
    struct Case {
        const char* fault;
        bool sum;
        // Check of the altered (second and fourth) reply.
        std::function<void(const QByteArray&)> check;
    };
    // Parses the reply as the device link does; an altered reply must either fail to parse or name
    // another command.
    auto notParsedAs = [](const QByteArray& r, bool sum) {
        ReceiveBuffer b;
        b.append(r);
        ReplyParser p(b);
        return p.ParseReply(sum) != ReplyParser::Complete || p.ReplyCmd() != QLatin1String("RRP");
    };
    // Each fault counts 2 and so alters replies 2 and 4 of the four.
    const Case cases[] = {
        {"ng=2", false, [&](const QByteArray& r) {
             EXPECT_EQ(r.mid(7, 4), QByteArray(",NG,"));
             EXPECT_TRUE(notParsedAs(r, false));
         }},
        {"wrongcmd=2", false, [&](const QByteArray& r) {
             EXPECT_NE(r.mid(4, 3), QByteArray("RRP"));
             EXPECT_EQ(r.mid(7, 4), QByteArray(",OK,"));
             EXPECT_TRUE(notParsedAs(r, false));
         }},
        {"wrongaddr=2", false, [&](const QByteArray& r) {
             // Address 002 comes back for a request to 001, with framing and status left intact.
             EXPECT_EQ(r.mid(1, 10), QByteArray("002RRP,OK,"));
             EXPECT_EQ(r.right(3), QByteArray("\x03\r\n", 3));
         }},
        {"badsum=2", true, [&](const QByteArray& r) {
             EXPECT_FALSE(Frame::VerifyFrameSum(r));
             EXPECT_TRUE(notParsedAs(r, true));
         }},
        {"badsum=2", false, [&](const QByteArray& r) {
             // Without a sum, badsum spoils the ETX CR LF tail instead.
             EXPECT_NE(r.mid(r.size() - 3, 3), QByteArray("\x03\r\n", 3));
             EXPECT_TRUE(notParsedAs(r, false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.sum ? " sum" : " plain"));
        SimOptions o = quiet();
        o.frameSum = c.sum;
        ASSERT_TRUE(applyFaultOption(c.fault, o, nullptr));
        startSim(o);
        const QList<QByteArray> r = fourReplies(c.sum);
        ASSERT_EQ(r.size(), 4);
        // Replies 1 and 3 must parse and echo items 0001 and 0003.
        for (int i : {0, 2}) {
            EXPECT_FALSE(notParsedAs(r[i], c.sum)) << "reply " << i + 1 << " is untouched";
            EXPECT_EQ(r[i].mid(11, 4), Frame::digits(i + 1, 4));
        }
        // An altered reply keeps its full length, so the exchange does not time out.
        for (int i : {1, 3}) {
            EXPECT_EQ(r[i].size(), 21 + (c.sum ? 2 : 0));
            c.check(r[i]);
        }
    }
}

TEST_F(SimFault, SplitSendsEachReplyInThreeWrites)
{
    SimOptions o = quiet();
    ASSERT_TRUE(applyFaultOption("split", o, nullptr));
    // 803 bytes split into thirds: the client's totals must include 267 (803/3) and 535 (2*803/3).
    o.splitGapMs = 200; // wide gaps, so that each part is read on its own
    startSim(o);
    // replyFor builds the expected bytes without sending anything.
    const QByteArray expected = sim->replyFor(Frame::RUP(1, 0));
    const QByteArray reply = client->exchange(Frame::RUP(1, 0), 803);
    EXPECT_EQ(reply, expected);
    const QList<int>& totals = client->readTotals();
    EXPECT_TRUE(totals.contains(803 / 3)) << "first part alone";
    EXPECT_TRUE(totals.contains(2 * 803 / 3)) << "second part alone";
}

TEST_F(SimFault, NoisePrecedesRepliesWithoutStx)
{
    SimOptions o = quiet();
    ASSERT_TRUE(applyFaultOption("noise", o, nullptr));
    startSim(o);
    int noisy = 0;
    for (int item = 1; item <= 4; ++item) {
        const QByteArray expected = sim->replyFor(Frame::RRP(1, item));
        client->send(Frame::RRP(1, item));
        // Reads until the held bytes end with the real reply; anything before it is noise.
        const QByteArray got = client->receiveWhile([&](const QByteArray& b) { return !b.endsWith(expected); });
        ASSERT_TRUE(got.endsWith(expected));
        const QByteArray junk = got.left(got.size() - expected.size());
        // Noise never holds an STX, so a parser can find the frame start again.
        EXPECT_FALSE(junk.contains(Frame::STX));
        noisy += junk.isEmpty() ? 0 : 1;
    }
    // Noise need not come before every reply, only before at least one of the four.
    EXPECT_GT(noisy, 0);
}

TEST_F(SimFault, PacedRepliesArriveWholeAndGradually)
{
    SimOptions o = quiet();
    o.baud = 1200; // 53 bytes take about 440 ms on the wire
    startSim(o);
    const QByteArray expected = sim->replyFor(Frame::RRP(1, 0));
    EXPECT_EQ(client->exchange(Frame::RRP(1, 0), 53), expected);
    // More than three separate reads show that the reply came out gradually, not in one write.
    EXPECT_GT(client->readTotals().size(), 3);
}

TEST(SimFaultOptions, ParsesKindsAndRefusesBadOnes)
{
    SimOptions o;
    // All the kinds go into the same options, and the checks below show that no later kind clears
    // an earlier one.
    for (const char* good : {"silent=3", "drop=4", "split", "noise", "badsum=2", "ng=5", "wrongcmd=7", "wrongaddr=6"})
        EXPECT_TRUE(applyFaultOption(good, o, nullptr)) << good;
    EXPECT_EQ(o.silentDevices, QList<int>{3});
    EXPECT_EQ(o.dropEvery, 4);
    EXPECT_TRUE(o.split);
    EXPECT_TRUE(o.noise);
    EXPECT_EQ(o.badSumEvery, 2);
    EXPECT_EQ(o.ngEvery, 5);
    EXPECT_EQ(o.wrongCmdEvery, 7);
    EXPECT_EQ(o.wrongAddrEvery, 6);
    // A counted fault needs a positive number, a flag fault takes none, and unknown names fail.
    for (const char* bad : {"drop=0", "drop", "ng=x", "silent", "split=2", "bogus", "badsum=-1"})
        EXPECT_FALSE(applyFaultOption(bad, o, nullptr)) << bad;
}
