// Lumasend's frames as bytes: the requests on the wire, the logo blocks, and
// how a reply packet is cut out of the bytes that arrive.

#include "LumasendSimFixture.h"
#include "ReplyPacket.h"
#include "kwWLGThread.h"

using testsupport::hex;

namespace {

// Fills a 76,800-byte picture whose bytes change along each 320-byte stretch and also from one
// stretch to the next, so a block taken from the wrong offset differs from the right one; byte
// 321, for example, is (321*7 + 1) & 0xFF = 200.
QByteArray picture()
{
    QByteArray p(76800, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char((i * 7 + i / 320) & 0xFF);
    return p;
}

} // namespace

TEST(LogoBlockFrame, BytesOfBlocks)
{
    const QByteArray image = picture();
    // Each case pairs a device number and a block number with the frame head expected for them.
    struct Case {
        int device, block;
        const char* head; // 13 bytes before the picture bytes
    };
    const Case cases[] = {
        {12, 5, "02 303132 574C472C 30303035 2C"},
        {1, 1, "02 303031 574C472C 30303031 2C"},
        {999, 300, "02 393939 574C472C 30333030 2C"},
    };
    for (const Case& c : cases) {
        // Block n carries picture bytes from (n - 1) * 256 onward, so block 300, the last, starts
        // at byte 76,544 and ends exactly at the picture's end.
        const QByteArray frame = TkwWLGThread::LogoBlockFrame(
            TkwWLGThread::FrameHead(c.device), c.block, image.mid((c.block - 1) * 256, 256));
        // 272 = 13 head bytes + 256 picture bytes + 3 end bytes, the three parts the next checks
        // compare one by one.
        ASSERT_EQ(frame.size(), 272) << c.block;
        EXPECT_EQ(frame.left(13), hex(c.head)) << c.block;
        EXPECT_EQ(frame.mid(13, 256), image.mid((c.block - 1) * 256, 256)) << c.block;
        EXPECT_EQ(frame.right(3), hex("03 0D 0A")) << c.block;
    }
    // Block 5 carries picture bytes 1,024 to 1,279.
    EXPECT_EQ(TkwWLGThread::LogoBlockFrame(TkwWLGThread::FrameHead(12), 5, image.mid(1024, 256)).mid(13, 256),
              image.mid(1024, 256));
    // A block of fewer than 256 bytes gets no frame at all: LogoBlockFrame returns an empty array
    // for it.
    EXPECT_TRUE(TkwWLGThread::LogoBlockFrame(TkwWLGThread::FrameHead(1), 1, image.left(255)).isEmpty());
}

TEST(ReplyPacketTest, CutsRepliesOutOfTheStream)
{
    // who is one whole WHO reply and picture one whole RLG reply: 7 start bytes + 4 for ",OK," +
    // 76,800 + 3 end bytes = 76,814, the okSize its cases set.
    const QByteArray who = hex("02 303031 57484F") + ",OK,QZ415" + hex("03 0D 0A");
    QByteArray picture = hex("02 303031 524C47") + ",OK,";
    QByteArray body(76800, 'x');
    body.replace(100, 3, hex("03 0D 0A")); // picture bytes that read like an end
    picture += body + hex("03 0D 0A");
    struct Case {
        const char* name;
        QByteArray start;
        int okSize, maxSize;
        QList<QByteArray> chunks;
        QList<QByteArray> expected;
    };
    const QByteArray whoStart = hex("02 303031 57484F");
    const QByteArray rlgStart = hex("02 303031 524C47");
    // With an empty start string any first byte opens a packet, and maxSize 18 either cuts it off
    // (30 'z' bytes give 18) or, as for the 7 + 8 + 3 = 18-byte acknowledgement, lets the end
    // string close it right at the cap.
    const Case cases[] = {
        {"noise before the start is skipped", whoStart, 0, 256, {"\x7F\x13" "ab" + who}, {who}},
        {"start split over chunks", whoStart, 0, 256, {who.left(3), who.mid(3, 5), who.mid(8)}, {who}},
        {"another device does not match", whoStart, 0, 256, {hex("02 303032 57484F") + ",OK,X" + hex("03 0D 0A")}, {}},
        {"the start string is case-sensitive", whoStart, 0, 256, {hex("02 303031 77686F") + ",OK,X" + hex("03 0D 0A")}, {}},
        {"a picture reply is taken by its length", rlgStart, 76814, 76814, {picture.left(5000), picture.mid(5000)}, {picture}},
        {"bytes past the packet are dropped", rlgStart, 76814, 76814, {picture + "tail"}, {picture}},
        {"a refusal ends at its end string", rlgStart, 76814, 76814, {rlgStart + ",NG," + hex("03 0D 0A")},
         {rlgStart + ",NG," + hex("03 0D 0A")}},
        {"a packet stops at its cap", QByteArray(), 0, 18, {QByteArray(30, 'z')}, {QByteArray(18, 'z')}},
        {"any first byte starts an acknowledgement", QByteArray(), 0, 18,
         {hex("02 303031 574C47") + ",OK,0001" + hex("03 0D 0A")}, {hex("02 303031 574C47") + ",OK,0001" + hex("03 0D 0A")}},
    };
    for (const Case& c : cases) {
        ReplyPacket p;
        p.setStartString(c.start);
        p.setEndString(hex("03 0D 0A"));
        p.setOkSize(c.okSize);
        p.setMaxSize(c.maxSize);
        QList<QByteArray> got;
        // The handler disarms the packet, so each case takes at most one packet, and bytes after
        // it, such as "tail", are never delivered.
        p.setHandler([&](const QByteArray& packet) {
            got.append(packet);
            p.disarm();
        });
        p.arm();
        for (const QByteArray& chunk : c.chunks)
            p.feed(chunk);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ReplyPacketTest, DisarmedPacketTakesNothing)
{
    ReplyPacket p;
    p.setEndString(hex("03 0D 0A"));
    int calls = 0;
    p.setHandler([&](const QByteArray&) { ++calls; });
    // The packet was never armed, so even a chunk that ends with the end string reaches no
    // handler.
    p.feed(QByteArray("ab") + hex("03 0D 0A"));
    EXPECT_EQ(calls, 0);
}

class RequestFrames : public LumasendSimFixture {};

TEST_F(RequestFrames, BareTenByteRequestsWithTheDeviceDigits)
{
    SimOptions o;
    // Every device a case asks is one the simulator answers, so each request completes and idle()
    // returns.
    o.devices = {1, 7, 999};
    startSim(o);
    openModule();
    struct Case {
        int device;
        void (TkwCommModule::*request)();
        const char* bytes;
    };
    const Case cases[] = {
        {1, &TkwCommModule::RequestWHO, "02 303031 57484F 03 0D 0A"},
        {7, &TkwCommModule::RequestWHO, "02 303037 57484F 03 0D 0A"},
        {999, &TkwCommModule::RequestWHO, "02 393939 57484F 03 0D 0A"},
        {1, &TkwCommModule::RequestRLG, "02 303031 524C47 03 0D 0A"},
        {7, &TkwCommModule::RequestRCS, "02 303037 524353 03 0D 0A"},
    };
    for (const Case& c : cases) {
        // Cleared before each request so that exactly the one frame that request sends is counted.
        sim->clearReceivedFrames();
        module->SetDeviceNo(c.device);
        (module.get()->*c.request)();
        ASSERT_TRUE(idle()) << c.bytes;
        ASSERT_EQ(sim->receivedFrames().size(), 1) << c.bytes;
        EXPECT_EQ(sim->receivedFrames().first(), hex(c.bytes));
    }
    // One recorded response per case, in order: each WHO reports 0, RLG reports 7 and RCS reports
    // 9.
    EXPECT_EQ(responses, (QList<int>{0, 0, 0, 7, 9}));
}
