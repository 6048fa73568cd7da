// How requests end, with the program's own timings against the simulator
// paced at 9600 baud: a step says how it ended (a segment range stopped
// partway is not written), a post while the port is closed or lost is
// refused and told, the close counts only the user's entries and takes a
// write acknowledged just before it as written, and a current-value reply
// under another known command's letters is sent again at once.

#include "EndedRequests.h"
#include "Frame.h"
#include "MessageBoxes.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;

class RequestEnding : public SimLinkFixture {
protected:
    void start(const LinkEngine::Timings& t = programTimings())
    {
        startPacedLink({1}, t);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && devices.DeviceOnline.value(0); }, kWait));
        MessageBoxes::setHandler([this](const MessageBoxes::Request& r) {
            told.push_back(r);
            return MessageBoxes::Reply{};
        });
        ended.watch(*engine);
        window.setWindowTitle(QStringLiteral("창"));
        window.show();
    }
    void TearDown() override
    {
        MessageBoxes::setHandler({});
        SimLinkFixture::TearDown();
    }
    bool idle() const
    {
        return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3;
    }
    // Request frames since `from`, polls left out.
    QList<QByteArray> requestFrames(qsizetype from = 0) const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames().mid(from)) {
            const QByteArray cmd = f.mid(4, 3);
            if (cmd != "WHO" && cmd != "RCV" && f != Frame::RRP(1, 0) && f != Frame::RUP(1, 0))
                out.append(f);
        }
        return out;
    }
    // What the user was told, all boxes.
    QString said() const
    {
        QString all;
        for (const MessageBoxes::Request& r : told)
            all += r.text;
        return all;
    }

    QWidget window;
    std::vector<MessageBoxes::Request> told;
    EndedRequests ended;
};

// A range of segment items whose store cell holds no word stops after its
// first item: the request is not written, the user is told, and the
// pattern is read back, so the store shows what the controller holds.
TEST_F(RequestEnding, ASegmentRangeStoppedPartwayIsNotWrittenAndIsReadBack)
{
    start();
    SimDevice& dev = *sim->device(1);
    dev.setPatternItem(1, 1, 1);
    for (int k = 1; k <= 3; ++k)
        dev.setSegmentItem(1, 1, k, quint16(1000 * k));
    store.sprdPD.setText(1, 1, QStringLiteral("1"));
    store.sprdSD.setText(1, 1, QStringLiteral("1000"));
    store.sprdSD.setText(2, 1, QStringLiteral("70000")); // no word
    store.sprdSD.setText(3, 1, QStringLiteral("3000"));
    LinkRequest r = LinkRequest::of(202);
    r.pattern = 1;
    r.segment = 1;
    r.index = 1;
    r.endIndex = 3;
    r.data = {quint8(1111 >> 8), quint8(1111 & 0xFF)};
    const qsizetype from = sim->receivedFrames().size();
    ASSERT_TRUE(engine->post(r, &window));
    ASSERT_TRUE(waitFor([&] { return !ended.of(202).isEmpty(); }, kWait));
    ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
    QTest::qWait(50);
    EXPECT_EQ(ended.of(202), QList<RequestOutcome>{RequestOutcome::Refused});
    EXPECT_TRUE(said().contains(QStringLiteral("패턴 1 세그먼트 1"))) << said().toStdString();
    const QList<QByteArray> frames = requestFrames(from);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first().mid(4, 18), QByteArray("WSD,0001,0001,0001"));
    EXPECT_TRUE(frames.contains(Frame::RPD(1, 1, 0))) << "the pattern is read back";
    EXPECT_EQ(dev.segmentItem(1, 1, 1), 1111);
    EXPECT_EQ(store.sprdSD.text(1, 1), QStringLiteral("1111"));
    EXPECT_EQ(store.sprdSD.text(2, 1), QStringLiteral("2000"));
}

// An entry given after the port was closed, or after it was lost: refused at
// once and told in its window; a loss leaves no device linked; nothing of it
// goes out once the port is open again.
TEST_F(RequestEnding, APostWhileThePortIsClosedOrLostIsRefusedAndTold)
{
    struct Case {
        const char* what;
        bool lost;
    };
    for (const Case& c : {Case{"closed", false}, Case{"lost", true}}) {
        start();
        if (c.lost) {
            sim->stop();
            ASSERT_TRUE(waitFor([&] { return !port.PortOpen(); }, kWait)) << c.what;
            EXPECT_FALSE(devices.DeviceOnline.contains(true)) << c.what;
        } else {
            engine->portClosing();
            port.setPortOpen(false);
            engine->portClosed();
        }
        EXPECT_FALSE(engine->post(LinkRequest::userWrite(50, 3), &window)) << c.what;
        EXPECT_TRUE(engine->waitingRequests().isEmpty()) << c.what;
        EXPECT_EQ(ended.of(102), QList<RequestOutcome>{RequestOutcome::Refused}) << c.what;
        QTest::qWait(50);
        EXPECT_TRUE(said().contains(QStringLiteral("사용자 파라메터 50"))) << c.what << said().toStdString();
        EXPECT_TRUE(said().contains(QStringLiteral("통신포트"))) << c.what << said().toStdString();
        if (c.lost) {
            QString error;
            ASSERT_TRUE(sim->replug(&error)) << error.toStdString();
        }
        openPort(sim->linkPath());
        engine->BaudText = QStringLiteral("9600");
        const qsizetype from = sim->receivedFrames().size();
        ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).count(Frame::RCV(1)) >= 2; }, kWait)) << c.what;
        EXPECT_TRUE(requestFrames(from).isEmpty()) << c.what;
        EXPECT_EQ(sim->device(1)->userParam(50), 0) << c.what;
        TearDown();
        told.clear();
        ended.clear();
    }
}

// The controller's acknowledgement of a write has arrived (its read waits
// for the reply wait) when the port is closed: the write is written, nothing
// is told and nothing counts as not sent.
TEST_F(RequestEnding, AWriteAcknowledgedJustBeforeTheCloseIsWritten)
{
    start();
    bool armed = false;
    int notSent = -1;
    QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f.mid(4, 8) == "WUP,0050")
            armed = true;
    });
    QObject::connect(engine.get(), &LinkEngine::recvLampChanged, [&](bool lit) {
        if (!lit || !armed)
            return;
        armed = false;
        // The reply's bytes are in; the engine reads them only after its reply wait.
        QTimer::singleShot(40, [&] {
            engine->portClosing();
            port.setPortOpen(false);
            notSent = engine->portClosed();
        });
    });
    ASSERT_TRUE(engine->post(LinkRequest::userWrite(50, 7), &window));
    ASSERT_TRUE(waitFor([&] { return notSent >= 0; }, kWait));
    QTest::qWait(50);
    EXPECT_EQ(sim->device(1)->userParam(50), 7);
    EXPECT_EQ(ended.of(102), QList<RequestOutcome>{RequestOutcome::Written});
    EXPECT_TRUE(told.empty()) << said().toStdString();
    EXPECT_EQ(notSent, 0);
}

// A pattern item the controller does not take is given up and told; the
// read-back the engine queues after it is no entry of the user's: closing
// the port then counts nothing as not sent.
TEST_F(RequestEnding, TheCloseCountsOnlyTheUsersEntries)
{
    start(programTimings(500));
    sim->setIgnoreWrites(true);
    int notSent = -1;
    QObject::connect(engine.get(), &LinkEngine::requestOutcome, [&](const LinkRequest& r, RequestOutcome o, const QString&) {
        if (r.code == 201 && o == RequestOutcome::GivenUp)
            QTimer::singleShot(0, [&] {
                ASSERT_FALSE(engine->waitingRequests().isEmpty()); // the read-back waits
                port.setPortOpen(false);
                notSent = engine->portClosed();
            });
    });
    ASSERT_TRUE(engine->post(LinkRequest::patternItemWrite(1, 3, 7), &window));
    ASSERT_TRUE(waitFor([&] { return notSent >= 0; }, kWait));
    EXPECT_EQ(notSent, 0);
}

// A current-value reply whose command letters say RUP is no answer: the poll
// goes out again at once, long before a reply time-out of a minute.
TEST_F(RequestEnding, ACurrentValueReplyRelabelledIsSentAgainAtOnce)
{
    start(programTimings(60000));
    ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
    QByteArray reply = sim->replyFor(Frame::RCV(1));
    ASSERT_EQ(reply.mid(4, 3), QByteArray("RCV"));
    reply.replace(4, 3, "RUP");
    int sends = 0;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f == Frame::RCV(1) && ++sends == 1)
            sim->replaceNextReply(reply);
    });
    EXPECT_TRUE(waitFor([&] { return sends >= 2; }, 10000));
    QObject::disconnect(c);
    EXPECT_TRUE(devices.DeviceOnline[0]);
}

} // namespace
