// The data module against the simulator: identify, read the logo and the
// screen, write a logo, stop a write, and the faults of the line.

#include "LogoPictures.h"
#include "LumasendSimFixture.h"
#include "kwWLGThread.h"

#include <QRandomGenerator>
#include <QTest>

using testsupport::hex;
using testsupport::waitFor;

namespace {

// Picture bytes with every value, and ETX CR LF runs inside rows.
QByteArray testPicture(quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray p(76800, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(rng.bounded(256));
    for (int i = 500; i + 3 < p.size(); i += 7919)
        p.replace(i, 3, hex("03 0D 0A"));
    return p;
}

constexpr int TestBlockWaitMs = 20;
// With 20 ms waits a loaded machine can hold the replies back for longer than
// the default number of sends; only the test of that bound uses it.
constexpr int TestMaxSends = 1000;

} // namespace

class LumasendLink : public LumasendSimFixture {};

TEST_F(LumasendLink, IdentifiesTheController)
{
    startSim();
    openModule();
    module->RequestWHO();
    EXPECT_TRUE(module->IsBusy());
    ASSERT_TRUE(idle());
    EXPECT_EQ(responses, QList<int>{TkwCommModule::CodeWHO});
    EXPECT_EQ(module->DeviceText(), QStringLiteral("QZ415 SIMULATOR V1.00"));
    EXPECT_TRUE(finishes.isEmpty());
}

TEST_F(LumasendLink, ReadsLogoAndScreenWholeDespiteEndBytesInThePicture)
{
    for (bool split : {false, true}) {
        SimOptions o;
        o.split = split;
        o.noise = true;
        startSim(o);
        sim->device(1)->logo() = testPicture(1);
        sim->device(1)->screen() = testPicture(2);
        openModule();
        module->RequestRLG();
        ASSERT_TRUE(idle()) << split;
        EXPECT_EQ(module->ReceivedImage(), testPicture(1)) << split;
        module->RequestRCS();
        ASSERT_TRUE(idle()) << split;
        EXPECT_EQ(module->ReceivedImage(), testPicture(2)) << split;
        EXPECT_EQ(responses, (QList<int>{7, 9})) << split;
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), 100);
        EXPECT_EQ(framesOf("RLG").size(), 1) << "no resend";
        module.reset();
        sim->stop();
        responses.clear();
        progress.clear();
    }
}

TEST_F(LumasendLink, SilentDeviceGetsFourSendsThenFailure)
{
    SimOptions o;
    o.silentDevices = {1};
    startSim(o);
    openModule();
    module->RequestWHO();
    ASSERT_TRUE(waitFor([this] { return !finishes.isEmpty(); }, 5000));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{0, QStringLiteral("전송 실패")}}));
    EXPECT_EQ(framesOf("WHO").size(), 4);
    EXPECT_FALSE(module->IsBusy());
    EXPECT_EQ(module->ResendCount(), 0);
    EXPECT_TRUE(responses.isEmpty());
}

TEST_F(LumasendLink, RefusedWhoIsAFailureNotAnIdentifiedDevice)
{
    startSim();
    openModule();
    module->RequestWHO();
    ASSERT_TRUE(idle());
    const QString known = module->DeviceText();
    sim->stop();
    SimOptions o;
    o.ngEvery = 1;
    sim = std::make_unique<Qz415Simulator>(o);
    ASSERT_TRUE(sim->start(module->ComPort.port));
    module->ClosePort();
    ASSERT_TRUE(module->OpenPort());
    responses.clear();
    module->RequestWHO();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{0, QStringLiteral("전송 실패")}}));
    EXPECT_EQ(module->DeviceText(), known);
}

TEST_F(LumasendLink, RefusedPictureEndsTheRequestWithoutReportOrResend)
{
    SimOptions o;
    o.ngEvery = 1;
    startSim(o);
    openModule();
    module->RequestRLG();
    ASSERT_TRUE(idle());
    QTest::qWait(3 * ReplyTimeoutMs);
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_TRUE(finishes.isEmpty());
    EXPECT_TRUE(module->ReceivedImage().isEmpty());
    EXPECT_EQ(framesOf("RLG").size(), 1);
}

TEST_F(LumasendLink, DeviceNumberChangedDuringARequestAppliesToTheNext)
{
    SimOptions o;
    o.devices = {1, 2};
    o.silentDevices = {1};
    startSim(o);
    openModule();
    module->RequestWHO();
    module->SetDeviceNo(2); // while device 1 is asked
    ASSERT_TRUE(waitFor([this] { return !finishes.isEmpty(); }, 5000));
    for (const QByteArray& f : framesOf("WHO"))
        EXPECT_EQ(f.mid(1, 3), QByteArray("001"));
    sim->clearReceivedFrames();
    module->RequestWHO();
    ASSERT_TRUE(idle());
    ASSERT_EQ(framesOf("WHO").size(), 1);
    EXPECT_EQ(framesOf("WHO").first().mid(1, 3), QByteArray("002"));
    EXPECT_EQ(responses, QList<int>{TkwCommModule::CodeWHO});
}

TEST_F(LumasendLink, WritesTheLogoInThreeHundredBlocks)
{
    startSim();
    openModule();
    const QImage logo = LogoPictures::decodeScreenPicture(testPicture(3));
    module->StartLogoWrite(logo, TestBlockWaitMs, TestMaxSends);
    EXPECT_TRUE(module->IsWritingLogo());
    ASSERT_TRUE(idle(30000));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 완료")}}));
    EXPECT_EQ(responses.size(), 300);
    EXPECT_EQ(sim->device(1)->logo(), testPicture(3));
    const QList<QByteArray> frames = framesOf("WLG");
    ASSERT_GE(frames.size(), 300);
    EXPECT_EQ(frames.first().left(13), hex("02 303031 574C472C 30303031 2C"));
    EXPECT_EQ(frames.last().mid(8, 4), QByteArray("0300"));
}

TEST_F(LumasendLink, AcknowledgementsOf0000CountForAControllerThatDoesNotEchoTheBlock)
{
    // A controller that does not echo the block number (0000) still gets the whole logo.
    SimOptions o;
    o.logoAckDigits = 0;
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(4)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(idle(30000));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 완료")}}));
    EXPECT_EQ(sim->device(1)->logo(), testPicture(4));
}

// A controller that missed a block and answers it with digits that name no block (0301, 9999): that is no
// acknowledgement, so the block goes again and is stored, and the write is done only once it is.
TEST_F(LumasendLink, AcknowledgementsNamingNoBlockGetTheBlockSentAgain)
{
    startSim();
    sim->setLogoMissFirst(5, 301);
    sim->setLogoMissFirst(150, 9999);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(16)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(idle(30000));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 완료")}}));
    EXPECT_EQ(responses.size(), 300);
    EXPECT_EQ(sim->device(1)->logo(), testPicture(16));
    for (const char* block : {"0005", "0150"}) {
        int sends = 0;
        for (const QByteArray& f : framesOf("WLG"))
            sends += f.mid(8, 4) == block;
        EXPECT_GE(sends, 2) << block;
    }
}

TEST_F(LumasendLink, ReceivedLogoGoesBackByteForByte)
{
    startSim();
    sim->device(1)->logo() = testPicture(4);
    openModule();
    module->RequestRLG();
    ASSERT_TRUE(idle());
    const QImage logo = LogoPictures::decodeScreenPicture(module->ReceivedImage());
    sim->device(1)->logo().fill('\0');
    module->StartLogoWrite(logo, TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(idle(30000));
    EXPECT_EQ(sim->device(1)->logo(), testPicture(4));
}

TEST_F(LumasendLink, StopEndsTheWriteAsStopped)
{
    startSim();
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(5)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(waitFor([this] { return responses.size() >= 5; }, 10000));
    module->StopLogoWrite();
    ASSERT_TRUE(idle());
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 중단")}}));
    EXPECT_LT(framesOf("WLG").size(), 300);
}

TEST_F(LumasendLink, StopWhileTheLastBlockAwaitsItsAcknowledgementIsNotDone)
{
    startSim();
    openModule();
    bool stopped = false;
    // The controller falls silent at block 300, so no send of it is ever
    // acknowledged, and the write is stopped while it waits.
    QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (!stopped && f.mid(4, 8) == "WLG,0300") {
            stopped = true;
            sim->setSilent(1, true);
            module->StopLogoWrite();
        }
    });
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(6)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(idle(30000));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(module->LogoBlockNo(), 300);
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 중단")}}));
}

TEST_F(LumasendLink, LateAcknowledgementsDoNotEndTheWrite)
{
    SimOptions o;
    o.split = true;
    o.splitGapMs = 15; // each acknowledgement arrives about 30 ms after its block
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(7)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 8 || !finishes.isEmpty(); }, 15000));
    EXPECT_TRUE(finishes.isEmpty());
    EXPECT_TRUE(module->IsWritingLogo());
    const int done = module->ExpectedBlock() - 1;
    module->StopLogoWrite();
    ASSERT_TRUE(idle());
    // Every block acknowledged so far reaches the controller whole (the last
    // frames may still be on the line: wait for them).
    const QByteArray sent = testPicture(7).left(done * 256);
    EXPECT_TRUE(waitFor([&] { return sim->device(1)->logo().left(done * 256) == sent; }, 5000));
}

// Acknowledgements that come late, after the block went again: each counts
// for the block it names, never for the block sent after it, so a block whose
// first copy the controller ignored is sent until it is stored.
TEST_F(LumasendLink, LateAcknowledgementsCountOnlyForTheBlockTheyName)
{
    for (const int delayMs : {20, 60, 140, 200}) {
        SCOPED_TRACE(delayMs);
        SimOptions o;
        o.logoAckDelayMs = delayMs;
        o.logoIgnoreFirst = 4;
        startSim(o);
        openModule();
        responses.clear();
        finishes.clear();
        module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(12)), TestBlockWaitMs, TestMaxSends);
        ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 10 || !finishes.isEmpty(); }, 20000));
        module->StopLogoWrite();
        ASSERT_TRUE(idle());
        const int acknowledged = module->ExpectedBlock() - 1;
        EXPECT_GT(acknowledged, 4);
        EXPECT_EQ(responses.size(), acknowledged);
        EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 중단")}}));
        // Every block counted as acknowledged is stored (frames still on the line arrive first).
        const QByteArray sent = testPicture(12).left(acknowledged * 256);
        EXPECT_TRUE(waitFor([&] { return sim->device(1)->logo().left(acknowledged * 256) == sent; }, 5000));
        module.reset();
        sim->stop();
    }
}

// A write stopped and a new one started at once, against a controller that acknowledges late: the
// stopped write's acknowledgements still on their way name its last blocks and count for nothing in
// the new write. The new write's block 1, whose first copy the controller ignores, is sent again
// until it is stored.
TEST_F(LumasendLink, LateAcknowledgementsOfAStoppedWriteDoNotCountInTheNextWrite)
{
    SimOptions o;
    o.logoAckDelayMs = 500;
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(14)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 3 || !finishes.isEmpty(); }, 20000));
    module->StopLogoWrite();
    ASSERT_TRUE(idle());
    const int stoppedAt = module->ExpectedBlock();
    ASSERT_GT(stoppedAt, 3);
    sim->setLogoIgnoreFirst(1);
    sim->clearReceivedFrames();
    responses.clear();
    finishes.clear();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(15)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 3 || !finishes.isEmpty(); }, 20000));
    module->StopLogoWrite();
    ASSERT_TRUE(idle());
    const int acknowledged = module->ExpectedBlock() - 1;
    EXPECT_EQ(responses.size(), acknowledged);
    int sendsOfBlock1 = 0;
    for (const QByteArray& f : framesOf("WLG"))
        sendsOfBlock1 += f.mid(8, 4) == "0001";
    EXPECT_GT(sendsOfBlock1, 1);
    // Every block counted as acknowledged holds the new picture.
    const QByteArray sent = testPicture(15).left(acknowledged * 256);
    EXPECT_TRUE(waitFor([&] { return sim->device(1)->logo().left(acknowledged * 256) == sent; }, 5000));
}

// A write that gave up leaves nothing armed: the next read, whose reply
// breaks off, is sent again and fails with its report.
TEST_F(LumasendLink, AReadAfterAnUnacknowledgedWriteIsResentAndFails)
{
    SimOptions o;
    o.silentDevices = {1};
    o.pictureReplyCut = 3000;
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(13)), TestBlockWaitMs);
    ASSERT_TRUE(idle(10000));
    EXPECT_EQ(module->UnacknowledgedBlock(), 1);
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 실패")}}));
    sim->setSilent(1, false);
    sim->clearReceivedFrames();
    finishes.clear();
    module->RequestRLG();
    ASSERT_TRUE(idle(10000)) << "the read hangs";
    EXPECT_EQ(framesOf("RLG").size(), 4);
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{TkwCommModule::CodeRLG, QStringLiteral("전송 실패")}}));
    EXPECT_TRUE(responses.isEmpty());
}

TEST_F(LumasendLink, ResendsOfABlockAreBounded)
{
    SimOptions o;
    o.silentDevices = {1};
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(8)), TestBlockWaitMs);
    ASSERT_TRUE(idle(10000));
    // The last frames may still be on the line; on a loaded machine a frame still in the port's output
    // when the block goes again is discarded with it, so fewer may arrive, never more.
    waitFor([this] { return framesOf("WLG").size() >= TkwWLGThread::MaxSendsPerBlock; }, 2000);
    EXPECT_LE(framesOf("WLG").size(), TkwWLGThread::MaxSendsPerBlock);
    EXPECT_FALSE(framesOf("WLG").isEmpty());
    for (const QByteArray& f : framesOf("WLG"))
        EXPECT_EQ(f.mid(8, 4), QByteArray("0001"));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 실패")}}));
    EXPECT_EQ(module->UnacknowledgedBlock(), 1);
}

TEST_F(LumasendLink, ClosingThePortEndsAWriteAndARequest)
{
    startSim();
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(9)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(waitFor([this] { return responses.size() >= 3; }, 10000));
    ASSERT_TRUE(module->ClosePort());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(module->PortOpen());
    EXPECT_EQ(finishes.size(), 1); // the window clears its callbacks before it closes
    EXPECT_EQ(finishes.first().second, QStringLiteral("로고 보내기 중단"));
}

TEST(LumasendAcknowledgement, OnlyThisDevicesWlgOkWithFourDigitsCounts)
{
    auto ack = [](const char* body) { return QByteArray("\x02", 1) + body + QByteArray("\x03\r\n", 3); };
    const struct {
        QByteArray packet;
        int device;
        int block;
    } cases[] = {
        {ack("001WLG,OK,0002"), 1, 2},
        {ack("007WLG,OK,0300"), 7, 300},
        {ack("007RCS,OK,0002"), 7, -1}, // another command
        {ack("001WLG,OK,00?1"), 1, -1}, // garbled block digits
        {ack("002WLG,OK,0001"), 1, -1}, // another device
        {ack("001WLG,NG,0001"), 1, -1},
        {ack("001WLGOK,,0001"), 1, -1},
        {QByteArray("x") + ack("01WLG,OK,0001").mid(1), 1, -1}, // no STX
        {ack("001WLG,OK,0001").replace(15, 1, "\x04"), 1, -1},  // no ETX
        {ack("001WLG,OK,00001"), 1, -1},                        // 19 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(TkwCommModule::AckBlockNo(c.packet, c.device), c.block) << c.packet.toStdString();
}

TEST_F(LumasendLink, AnAcknowledgementOfAnotherCommandGetsTheBlockSentAgain)
{
    SimOptions o;
    o.wrongCmdEvery = 3; // "WSP,OK,nnnn" in place of every third acknowledgement
    startSim(o);
    openModule();
    module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(10)), TestBlockWaitMs, TestMaxSends);
    ASSERT_TRUE(idle(60000));
    EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{16, QStringLiteral("로고 보내기 완료")}}));
    EXPECT_EQ(sim->device(1)->logo(), testPicture(10));
    // A block whose only reply was a foreign one went out again: when nothing
    // went twice before it, the third frame got the first foreign reply. A
    // loaded machine can make an earlier block go twice first; then only the
    // count of frames is sure.
    const QList<QByteArray> frames = framesOf("WLG");
    EXPECT_GT(frames.size(), 300);
    if (frames.at(0).mid(8, 4) == "0001" && frames.at(1).mid(8, 4) == "0002" && frames.at(2).mid(8, 4) == "0003") {
        EXPECT_EQ(frames.at(3).mid(8, 4), QByteArray("0003"));
    }
}

// The line goes away (an adapter pulled out) while a request waits for its
// reply or a logo write runs: the port closes and says so, the request fails
// with its report, the write ends as stopped, nothing is left running; with
// the line back the module connects and identifies again.
TEST_F(LumasendLink, ALostLineEndsEachRequestWithItsFailureAndConnectsAgain)
{
    struct Case {
        int code;
        void (TkwCommModule::*request)();
        QByteArray command;
        QString report;
    };
    const Case cases[] = {
        {TkwCommModule::CodeWHO, &TkwCommModule::RequestWHO, "WHO", QStringLiteral("전송 실패")},
        {TkwCommModule::CodeRLG, &TkwCommModule::RequestRLG, "RLG", QStringLiteral("전송 실패")},
        {TkwCommModule::CodeRCS, &TkwCommModule::RequestRCS, "RCS", QStringLiteral("전송 실패")},
        {TkwCommModule::CodeWLG, nullptr, "WLG", QStringLiteral("로고 보내기 중단")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        if (!sim)
            startSim();
        else
            ASSERT_TRUE(sim->replug());
        openModule();
        responses.clear();
        finishes.clear();
        QStringList lost;
        QObject::connect(module.get(), &TkwCommModule::PortLost, [&](const QString& name) { lost << name; });
        if (c.request) {
            sim->setSilent(1, true); // the request waits for its reply
            (module.get()->*c.request)();
            ASSERT_TRUE(waitFor([&] { return !framesOf(c.command).isEmpty(); }, 5000));
        } else {
            sim->setSilent(1, false);
            module->StartLogoWrite(LogoPictures::decodeScreenPicture(testPicture(11)), TestBlockWaitMs, TestMaxSends);
            ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 3; }, 10000));
        }
        sim->stop();
        ASSERT_TRUE(waitFor([&] { return !module->PortOpen(); }, 5000));
        EXPECT_FALSE(module->PortOpen());
        EXPECT_EQ(lost, QStringList{module->ComPort.port});
        ASSERT_TRUE(idle());
        EXPECT_EQ(finishes, (QList<std::pair<int, QString>>{{c.code, c.report}}));
        EXPECT_EQ(module->ResendCount(), 0);
        qint64 wallMs = 0;
        const qint64 cpuMs = testsupport::eventLoopCpuMs(300, &wallMs);
        EXPECT_LT(cpuMs, wallMs / 2) << "the event loop spins";
    }

    ASSERT_TRUE(sim->replug());
    sim->setSilent(1, false);
    openModule();
    responses.clear();
    finishes.clear();
    module->RequestWHO();
    ASSERT_TRUE(idle());
    EXPECT_EQ(responses, QList<int>{TkwCommModule::CodeWHO});
    EXPECT_TRUE(finishes.isEmpty());
}
