// The simulator's replies over a real pseudo-terminal, checked against the
// frame layouts and the reply parser of the device link.

#include "Frame.h"
#include "ReplyParser.h"
#include "SimFixture.h"
#include "TestSupport.h"

#include <functional>

namespace {

// Words packed as the protocol carries them, high byte first.
QByteArray words(std::initializer_list<quint16> w) { return Frame::wordsToBytes(QList<quint16>(w)); }
// For example, count 3 and seed 1 give 1, 258, 515; every word differs in both bytes, so a shifted
// or swapped byte shows up.
QByteArray wordRun(int count, int seed)
{
    QList<quint16> w;
    for (int i = 0; i < count; ++i)
        w.append(quint16(seed + i * 257));
    return Frame::wordsToBytes(w);
}
// A request with the command and address only, with no number fields and no data.
QByteArray bare(const char* cmd, int dev, bool sum) { return Frame::buildRequest(cmd, dev, {}, {}, false, sum); }

// WLG frame built by hand: STX, a 3-digit address, "WLG,", a 4-digit block number, a comma, 256
// raw bytes and ETX CR LF, with no sum.
QByteArray logoBlock(int dev, int block, const QByteArray& data256)
{
    QByteArray f;
    f.append(Frame::STX);
    f.append(Frame::digits(dev, 3));
    f.append("WLG,");
    f.append(Frame::digits(block, 4));
    f.append(',');
    f.append(data256);
    f.append("\x03\r\n", 3);
    return f;
}

// One reply shape: the command the reply must name, its byte count without a sum, and how many
// 4-digit number fields it echoes from the request.
struct LayoutCase {
    const char* name;
    const char* cmd;
    std::function<QByteArray(bool)> request;
    int length;  // without the sum
    int fields;  // echoed number fields
};

// Lengths add up from an 11-byte head, the fields, the data and a 3-byte tail. RRP_one is 11 +
// "0015," 5 + word 2 + 3 = 21. RRP_all adds 17 words: 11 + 5 + 34 + 3 = 53. RCS is 11 + 76800 + 3
// = 76814. Write acknowledgements carry no data: 18, 23 or 28 for one, two or three fields.
const LayoutCase kLayouts[] = {
    {"RCV", "RCV", [](bool s) { return Frame::RCV(1, s); }, 59, 0},
    {"RCS", "RCS", [](bool s) { return Frame::RCS(1, s); }, 76814, 0},
    {"RLG", "RLG", [](bool s) { return bare("RLG", 1, s); }, 76814, 0},
    {"RRP_all", "RRP", [](bool s) { return Frame::RRP(1, 0, s); }, 53, 1},
    {"RRP_one", "RRP", [](bool s) { return Frame::RRP(1, 15, s); }, 21, 1},
    {"RUP_all", "RUP", [](bool s) { return Frame::RUP(1, 0, s); }, 803, 1},
    {"RUP_one", "RUP", [](bool s) { return Frame::RUP(1, 80, s); }, 21, 1},
    {"RTD", "RTD", [](bool s) { return Frame::RTD(1, 12, s); }, 48, 1},
    {"RPD_all", "RPD", [](bool s) { return Frame::RPD(1, 1, 0, s); }, 186, 2},
    {"RPD_one", "RPD", [](bool s) { return Frame::RPD(1, 5, 7, s); }, 26, 2},
    {"RSD_all", "RSD", [](bool s) { return Frame::RSD(1, 1, 1, 0, s); }, 87, 3},
    {"RSD_one", "RSD", [](bool s) { return Frame::RSD(1, 3, 2, 5, s); }, 31, 3},
    {"WRP_one", "WRP", [](bool s) { return Frame::WRP(1, 13, words({600}), s); }, 18, 1},
    {"WRP_all", "WRP", [](bool s) { return Frame::WRP(1, 0, QByteArray(34, '\0'), s); }, 18, 1},
    {"WUP_one", "WUP", [](bool s) { return Frame::WUP(1, 5, words({10000}), s); }, 18, 1},
    {"WUP_all", "WUP", [](bool s) { return Frame::WUP(1, 0, wordRun(392, 3), s); }, 18, 1},
    {"WTD", "WTD", [](bool s) { return Frame::WTD(1, 12, "NAME", s); }, 18, 1},
    {"WPD_one", "WPD", [](bool s) { return Frame::WPD(1, 5, 7, words({263}), s); }, 23, 2},
    {"WPD_all", "WPD", [](bool s) { return Frame::WPD(1, 5, 0, wordRun(81, 1), s); }, 23, 2},
    {"WSD_one", "WSD", [](bool s) { return Frame::WSD(1, 3, 2, 5, words({7}), s); }, 28, 3},
    {"WSD_all", "WSD", [](bool s) { return Frame::WSD(1, 3, 2, 0, wordRun(29, 2), s); }, 28, 3},
};

// The parameter is an index into kLayouts and whether frame sums are on.
class ReplyLayout : public SimFixture, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

} // namespace

TEST_P(ReplyLayout, MatchesTheFrameTable)
{
    const LayoutCase& c = kLayouts[std::get<0>(GetParam())];
    const bool sum = std::get<1>(GetParam());
    SimOptions o = quiet();
    o.frameSum = sum;
    startSim(o);
    const QByteArray request = c.request(sum);
    // A sum adds two bytes after the tail.
    const int length = c.length + (sum ? 2 : 0);
    const QByteArray reply = client->exchange(request, length);

    ASSERT_EQ(reply.size(), length) << c.name;
    EXPECT_EQ(reply.at(0), Frame::STX);
    EXPECT_EQ(reply.mid(1, 3), QByteArray("001"));
    EXPECT_EQ(reply.mid(4, 3), QByteArray(c.cmd));
    EXPECT_EQ(reply.mid(7, 4), QByteArray(",OK,"));
    if (c.fields > 0) {
        // Each field is four digits and a comma, so n fields span 5n-1 bytes: at 11 in the reply,
        // and at 8 in the request (after STX, the address, the command and a comma).
        EXPECT_EQ(reply.mid(11, 5 * c.fields - 1), request.mid(8, 5 * c.fields - 1)) << "echoed numbers";
    }
    // The ETX CR LF tail comes before any sum, at the length without the sum.
    EXPECT_EQ(reply.mid(c.length - 3, 3), QByteArray("\x03\r\n", 3));
    if (sum) {
        EXPECT_TRUE(Frame::VerifyFrameSum(reply));
    }

    // The link's own parser takes it as one complete reply of that command.
    ReceiveBuffer buffer;
    buffer.append(reply);
    ReplyParser parser(buffer);
    EXPECT_EQ(parser.ParseReply(sum), ReplyParser::Complete);
    EXPECT_EQ(parser.ReplyCmd(), QString::fromLatin1(c.cmd));
    EXPECT_EQ(buffer.count(), c.length);
}

// Every layout runs with and without sums, named for example RRP_one_sum or RRP_one_plain.
INSTANTIATE_TEST_SUITE_P(AllCommands, ReplyLayout,
                         ::testing::Combine(::testing::Range(0, int(std::size(kLayouts))), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(kLayouts[std::get<0>(info.param)].name)
                                    + (std::get<1>(info.param) ? "_sum" : "_plain");
                         });

class SimProtocol : public SimFixture {};

TEST_F(SimProtocol, WhoNamesTheModelWithAndWithoutSum)
{
    for (bool sum : {false, true}) {
        SimOptions o = quiet();
        o.frameSum = sum;
        startSim(o);
        client->send(Frame::WHO(1, sum));
        // WHO has no fixed length, so the read waits for ETX CR LF and then two more bytes when
        // sums are on.
        const QByteArray reply = client->receiveWhile([sum](const QByteArray& b) {
            const int e = int(b.indexOf("\x03\r\n"));
            return e < 0 || b.size() < e + 3 + (sum ? 2 : 0);
        });
        EXPECT_TRUE(reply.startsWith("\x02" "001WHO,OK,")) << reply.toHex().constData();
        EXPECT_TRUE(reply.contains("QZ415"));
        EXPECT_TRUE(sum ? Frame::VerifyFrameSum(reply) : reply.endsWith("\x03\r\n"));
    }
}

TEST_F(SimProtocol, RepliesCarryTheImage)
{
    startSim(quiet());
    SimDevice* d = sim->device(1);
    d->setUserParam(200, 0x1234);
    d->setCurrentValue(2, 65535);
    d->setCurrentValue(13, 1);
    d->setCurrentValue(27, 0xA0);
    d->setSegmentItem(3, 2, 29, 0xBEEF);
    d->setText(20, "PATTERN X");

    struct Probe {
        QByteArray request;
        int length;
        int offset;
        QByteArray bytes;
    };
    // Offsets in a data block count 2 bytes per word from the first item: item 200 of RUP is at 16
    // + 199*2, and item 29 of RSD is at 26 + 28*2. The RSP request is answered with the logo, just
    // as RLG is.
    const Probe probes[] = {
        {Frame::RUP(1, 0), 803, 16 + 199 * 2, QByteArray("\x12\x34", 2)},
        {Frame::RUP(1, 80), 21, 16, QByteArray("\x00\x01", 2)}, // one decimal by default
        {Frame::RRP(1, 15), 21, 16, QByteArray("\x00\x01", 2)},
        {Frame::RCV(1), 59, 13, QByteArray("\xff\xff", 2)},     // sensor break
        {Frame::RCV(1), 59, 35, QByteArray("\x01", 1)},         // fixed run
        {Frame::RCV(1), 59, 55, QByteArray("\xa0", 1)},         // run-state bits
        {Frame::RSD(1, 3, 2, 0), 87, 26 + 28 * 2, QByteArray("\xbe\xef", 2)},
        {Frame::RTD(1, 20), 48, 16, QByteArray("PATTERN X").leftJustified(29, '\0')},
        {Frame::RTD(1, 12), 48, 16, QByteArray("PATTERN 001").leftJustified(29, '\0')},
        {Frame::RCS(1), 76814, 11, d->screen()},
        {bare("RLG", 1, false), 76814, 11, d->logo()},
        {bare("RSP", 1, false), 76814, 11, d->logo()},
    };
    for (const Probe& p : probes) {
        const QByteArray reply = client->exchange(p.request, p.length);
        ASSERT_EQ(reply.size(), p.length) << p.request.toHex().constData();
        EXPECT_EQ(reply.mid(p.offset, p.bytes.size()).toHex(), p.bytes.toHex()) << p.request.toHex().constData();
    }
    // The default pictures hold no byte run that would end a picture packet early.
    EXPECT_FALSE(d->screen().contains("\x03\r\n"));
    EXPECT_FALSE(d->logo().contains("\x03\r\n"));
}

TEST_F(SimProtocol, WritesAreReadBack)
{
    startSim(quiet());
    struct Case {
        QByteArray write;
        QByteArray read;
        int readLength;
        int offset;
        QByteArray data;
    };
    const QByteArray all392 = wordRun(392, 11), all81 = wordRun(81, 5), all29 = wordRun(29, 9);
    const QByteArray run17 = QByteArray(2, '\0') + wordRun(16, 4); // item 1 (run state) stays 0
    // A text that holds ETX, CR, LF and STX bytes must still be stored whole, which shows that the
    // simulator takes data by length and does not scan it for the tail.
    const QByteArray text = QByteArray("NAME\x03\r\n\x02", 8).leftJustified(29, '\0');
    const QByteArray block(256, '\x5a');
    // Logo blocks count from 1, so block 300 sits at 11 + 299*256 in the RLG reply.
    const Case cases[] = {
        {Frame::WUP(1, 80, words({2})), Frame::RRP(1, 15), 21, 16, words({2})}, // decimals shared
        {Frame::WUP(1, 200, words({0x0203})), Frame::RUP(1, 200), 21, 16, words({0x0203})},
        {Frame::WUP(1, 0, all392), Frame::RUP(1, 0), 803, 16, all392},
        {Frame::WRP(1, 12, words({0x3a98})), Frame::RRP(1, 12), 21, 16, words({0x3a98})},
        {Frame::WRP(1, 0, run17), Frame::RRP(1, 0), 53, 16, run17},
        {Frame::WTD(1, 12, text), Frame::RTD(1, 12), 48, 16, text},
        {Frame::WPD(1, 5, 7, words({0x030d})), Frame::RPD(1, 5, 7), 26, 21, words({0x030d})},
        {Frame::WPD(1, 300, 0, all81), Frame::RPD(1, 300, 0), 186, 21, all81},
        {Frame::WSD(1, 3, 2, 5, words({0x0a02})), Frame::RSD(1, 3, 2, 5), 31, 26, words({0x0a02})},
        {Frame::WSD(1, 300, 100, 0, all29), Frame::RSD(1, 300, 100, 0), 87, 26, all29},
        {logoBlock(1, 300, block), bare("RLG", 1, false), 76814, 11 + 299 * 256, block},
    };
    for (const Case& c : cases) {
        // The acknowledgement length depends on the echoed fields: 23 bytes for WPD, 28 for WSD,
        // and 18 for the others.
        const QByteArray ack = client->exchange(c.write, c.write.mid(4, 3) == "WPD" ? 23 : c.write.mid(4, 3) == "WSD" ? 28 : 18);
        ASSERT_EQ(ack.mid(7, 4), QByteArray(",OK,")) << c.write.left(20).toHex().constData();
        const QByteArray reply = client->exchange(c.read, c.readLength);
        ASSERT_EQ(reply.size(), c.readLength);
        EXPECT_EQ(reply.mid(c.offset, c.data.size()).toHex(), c.data.toHex()) << c.read.toHex().constData();
    }
    // Item 392 is the last word of the block, at byte (392-1)*2 = 782.
    EXPECT_EQ(sim->device(1)->userParam(392), Frame::wordAt(all392, 782));
    // Item 29 of the segment is at byte (29-1)*2 = 56.
    EXPECT_EQ(sim->device(1)->segmentItem(300, 100, 29), Frame::wordAt(all29, 56));
}

TEST_F(SimProtocol, LogoBlockIsAcknowledgedInEighteenBytes)
{
    startSim(quiet());
    // Data made entirely of ETX bytes is still accepted, and the acknowledgement echoes block
    // 0005.
    const QByteArray ack = client->exchange(logoBlock(1, 5, QByteArray(256, '\x03')), 18);
    EXPECT_EQ(ack, QByteArray("\x02" "001WLG,OK,0005\x03\r\n"));
    // Block 5 lands at 4*256 in the logo.
    EXPECT_EQ(sim->device(1)->logo().mid(4 * 256, 256), QByteArray(256, '\x03'));
}

TEST_F(SimProtocol, OnlyConfiguredDevicesAnswer)
{
    SimOptions o = quiet();
    o.devices = {1, 2, 5};
    startSim(o);
    for (int dev : {1, 2, 5}) {
        const QByteArray reply = client->exchange(Frame::RRP(dev, 1), 21);
        EXPECT_EQ(reply.mid(1, 3), Frame::digits(dev, 3));
    }
    // A frame for device 7 gets nothing: the next reply is the one for device 5.
    client->send(Frame::RRP(7, 1));
    const QByteArray reply = client->exchange(Frame::RCV(5), 59);
    EXPECT_EQ(reply.size(), 59);
    EXPECT_EQ(reply.mid(1, 6), QByteArray("005RCV"));
}

TEST_F(SimProtocol, BadSumsAndGarbageGetNoAnswer)
{
    SimOptions o = quiet();
    o.frameSum = true;
    startSim(o);
    QByteArray badSum = Frame::RRP(1, 1, true);
    // Changing the last byte breaks the sum.
    badSum[badSum.size() - 1] = static_cast<char>(badSum.at(badSum.size() - 1) + 1);
    const QByteArray plain = Frame::RRP(1, 2, false); // no sum where one is required
    // The stream holds a stray ETX before any STX, an address that is not a number, an unknown
    // command, a frame with a bad sum, and a frame with no sum where one is required.
    QByteArray stream = QByteArray("\x01\x03zz\x02" "0x1RRP\x02" "001XYZ") + badSum + plain;
    client->send(stream);
    const QByteArray reply = client->exchange(Frame::RRP(1, 3, true), 23);
    // Only the last request is answered; the bytes of the others are skipped.
    EXPECT_EQ(reply.mid(11, 4), QByteArray("0003"));
    EXPECT_EQ(reply.size(), 23);
    // Only one reply was produced in total, so none of the bad frames got an answer.
    EXPECT_EQ(sim->replyCount(), 1);
}

TEST_F(SimProtocol, RequestInPiecesIsAnswered)
{
    startSim(quiet());
    const QByteArray req = Frame::WUP(1, 0, wordRun(392, 1));
    // Pieces of 97 bytes with 5 ms gaps make the simulator join the request across several reads.
    for (int at = 0; at < req.size(); at += 97) {
        client->send(req.mid(at, 97));
        testsupport::waitFor([] { return false; }, 5);
    }
    EXPECT_EQ(client->receive(18).mid(7, 8), QByteArray(",OK,0000"));
    ASSERT_EQ(sim->receivedFrames().size(), 1);
    // The joined frame must match the request byte for byte.
    EXPECT_EQ(sim->receivedFrames().first(), req);
}

TEST_F(SimProtocol, RunStartsAndStopsThroughRunParameterOne)
{
    SimOptions o = quiet();
    // A non-zero interval turns the run process on, so the present value and the run time can
    // change.
    o.processIntervalMs = 5;
    startSim(o);
    // pos1 is a 1-based byte position in the RCV reply.
    auto rcvWord = [&](int pos1) {
        const QByteArray r = client->exchange(Frame::RCV(1), 59);
        return r.size() == 59 ? int(Frame::wordAt(r, pos1 - 1)) : -1;
    };
    auto rcvByte = [&](int pos1) {
        const QByteArray r = client->exchange(Frame::RCV(1), 59);
        return r.size() == 59 ? int(quint8(r.at(pos1 - 1))) : -1;
    };
    // Fixed run at 40.00 degrees.
    client->exchange(Frame::WUP(1, 1, words({1})), 18);
    // User parameter 1 set to 1 selects the fixed run, run parameter 12 holds its set point, and
    // run parameter 1 set to 1 starts it.
    client->exchange(Frame::WRP(1, 12, words({14000})), 18);
    client->exchange(Frame::WRP(1, 1, words({1})), 18);
    EXPECT_EQ(client->exchange(Frame::RRP(1, 1), 21).mid(16, 2), words({1}));
    EXPECT_EQ(rcvByte(36), 1);
    EXPECT_EQ(rcvWord(12), 14000);
    // The run is polled until the present value reaches the set point.
    EXPECT_TRUE(testsupport::waitFor([&] { return rcvWord(14) == 14000; }, 30000)) << "present value follows";
    EXPECT_TRUE(testsupport::waitFor([&] { return rcvByte(40) > 0 || rcvByte(39) > 0; }, 30000)) << "run time counts";

    client->exchange(Frame::WRP(1, 1, words({0})), 18);
    EXPECT_EQ(client->exchange(Frame::RRP(1, 1), 21).mid(16, 2), words({0}));
    EXPECT_EQ(rcvWord(16), 0) << "no output when stopped";

    // Program run of pattern 1 (three segments by default), then STEP.
    client->exchange(Frame::WUP(1, 1, words({0})), 18);
    // User parameter 1 set to 0 selects the program run, and run parameter 8 selects pattern 1.
    client->exchange(Frame::WRP(1, 8, words({1})), 18);
    client->exchange(Frame::WRP(1, 1, words({1})), 18);
    EXPECT_EQ(rcvByte(36), 0);
    EXPECT_EQ(rcvWord(47), 1);
    EXPECT_EQ(rcvByte(49), 1);
    EXPECT_EQ(rcvWord(12), sim->device(1)->segmentItem(1, 1, 1));
    // Writing 1 to run parameter 2 steps to segment 2, and the set point follows that segment's
    // first item.
    client->exchange(Frame::WRP(1, 2, words({1})), 18);
    EXPECT_EQ(rcvByte(49), 2);
    EXPECT_EQ(rcvWord(12), sim->device(1)->segmentItem(1, 2, 1));
}

TEST_F(SimProtocol, RunMethodWriteShowsInRunModeRowAtOnce)
{
    startSim(quiet());
    auto runMode = [&] {
        const QByteArray r = client->exchange(Frame::RCV(1), 59);
        return r.size() == 59 ? int(quint8(r.at(35))) : -1; // row 13, one byte
    };
    ASSERT_EQ(runMode(), 0);
    struct Case {
        QByteArray write;
        int mode;
    };
    QList<quint16> all(392, 0);
    all[0] = 1;
    // Writing 2 also shows as mode 1, while 0 shows as 0.
    const Case cases[] = {
        {Frame::WUP(1, 1, words({1})), 1},
        {Frame::WUP(1, 1, words({0})), 0},
        {Frame::WUP(1, 0, Frame::wordsToBytes(all)), 1}, // the whole block carries it too
        {Frame::WUP(1, 1, words({2})), 1},
        {Frame::WUP(1, 1, words({0})), 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(client->exchange(c.write, 18).mid(7, 4), QByteArray(",OK,"));
        EXPECT_EQ(runMode(), c.mode) << c.write.toHex().left(40).constData();
    }
    // Writing the run method only changes the mode row; it does not start a run.
    EXPECT_FALSE(sim->device(1)->running()) << "no run started";
}

TEST_F(SimProtocol, BrokenSensorStaysBroken)
{
    SimOptions o = quiet();
    o.processIntervalMs = 5;
    startSim(o);
    SimDevice* d = sim->device(1);
    d->setCurrentValue(2, 65535);
    d->setCurrentValue(5, 65535);
    d->setRunParam(SimDevice::RunState, 1);
    // Current value 16 reaching 2 shows that the running process has updated the values at least
    // once.
    ASSERT_TRUE(testsupport::waitFor([&] { return d->currentValue(16) >= 2; }, 30000));
    const QByteArray r = client->exchange(Frame::RCV(1), 59);
    // Current values 2 and 5 sit at bytes 13 and 19 and keep 65535 while the run goes on.
    EXPECT_EQ(Frame::wordAt(r, 13), 65535);
    EXPECT_EQ(Frame::wordAt(r, 19), 65535);
}
