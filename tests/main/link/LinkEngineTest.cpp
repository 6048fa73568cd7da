// The engine over a scripted port: link check, polling, time-outs, rulings.

#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "LinkStepView.h"
#include "ParameterStore.h"
#include "Replies.h"
#include "ScriptedPort.h"
#include "TestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using testsupport::waitFor;

namespace {

constexpr int kWait = 20000; // generous: CI runs tests in parallel

// Reads the device number from the three digits after the leading start byte; for "\x02"
// "001WUP,0005,..." it takes "001" and gives 1. cmdOf takes the next three bytes, here "WUP".
int deviceOf(const QByteArray& frame) { return frame.mid(1, 3).toInt(); }
QByteArray cmdOf(const QByteArray& frame) { return frame.mid(4, 3); }

// A controller that answers every command it knows.
QList<QByteArray> goodReply(const QByteArray& frame)
{
    // Each known command gets a single well-formed reply for the addressed device, and an unknown
    // command gets silence. Tests wrap this function to make one device or one command fail.
    const int dev = deviceOf(frame);
    const QByteArray cmd = cmdOf(frame);
    if (cmd == "WHO")
        return {replies::who(dev)};
    if (cmd == "RRP")
        return {replies::rrp(dev, {1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 12000, 500, 0, 1, 0, 0})};
    if (cmd == "RCV")
        return {replies::rcv(dev, {12000, 12345, 5000, 500, 510, 2500})};
    if (cmd == "RUP") {
        QList<int> w;
        // Fills 392 words with 1 to 392, so the last user parameter reads "392", which the first
        // test checks.
        for (int j = 1; j <= 392; ++j)
            w << j;
        return {replies::rup(dev, w)};
    }
    if (cmd == "WUP")
        return {replies::frame(dev, "WUP", frame.mid(8, 4))};
    return {};
}

class StepWatcher : public QObject, public LinkStepView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView)
public:
    QList<QPair<int, bool>> ended;
    void stepEnded(int step, bool completed) override { ended.append({step, completed}); }
};

// dir is declared before history because history is built from dir.path() and members initialise
// in declaration order. engine is declared last, so it is destroyed before the store, device list,
// history and port it was given.
class Engine : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    HistoryWriter history{dir.path()};
    ScriptedPort port;
    std::unique_ptr<LinkEngine> engine;

    // Builds a fresh engine over the fixture's shared store, list, history and port. Calling it
    // again replaces the previous engine, which the looped tests rely on.
    void build(const QList<int>& numbers)
    {
        DeviceList::RunMode mode;
        // Multi-device mode is set only when more than one number is given, so build({1}) runs the
        // single-device path.
        mode.multi = numbers.size() > 1;
        for (int n : numbers)
            mode.devices.append({n, QString::number(n), QString()});
        devices.apply(mode, store.sprdStatus);
        LinkEngine::Timings t;
        // Short ticks and zero poll waits keep the tests fast. The 80 ms reply time-out is what
        // the chunked and silent replies are measured against.
        t.sendTickMs = 5;
        t.lampMs = 5;
        t.pollWaitMs = 0;
        t.longWaitMs = 0;
        t.replyTimeoutMs = 80;
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, history, t);
        engine->BaudText = QStringLiteral("test"); // no WHO wait
        engine->setPort(&port);
    }
    void open()
    {
        ASSERT_TRUE(port.setPortOpen(true));
        engine->portOpened();
    }
    // Row numbers are one-based per device, so state(1) is device 1's status text in column 2.
    QString state(int row) const { return store.sprdStatus.text(2, row); }
    // Written frames as "CMD:device".
    QStringList wire(int from = 0) const
    {
        QStringList out;
        // Turns a frame such as "\x02" "001RRP,..." into "RRP:1", so sequences can be compared as
        // plain lists.
        for (int k = from; k < port.written.size(); ++k)
            out << QStringLiteral("%1:%2").arg(QString::fromLatin1(cmdOf(port.written[k]))).arg(deviceOf(port.written[k]));
        return out;
    }
    // Returns the position of the first frame at or after from whose command matches, or -1 when
    // none does.
    int indexOfFrame(const char* cmd, int from = 0) const
    {
        for (int k = from; k < port.written.size(); ++k)
            if (cmdOf(port.written[k]) == cmd)
                return k;
        return -1;
    }
};

TEST_F(Engine, OneDeviceIsCheckedOnceThenPolledRrpRcv)
{
    build({1});
    port.responder = goodReply;
    QSignalSpy ended(engine.get(), &LinkEngine::linkCheckEnded);
    open();
    // Nine frames are one WHO followed by four RRP/RCV pairs, which shows the link check ran only
    // once.
    ASSERT_TRUE(waitFor([&] { return port.written.size() >= 9; }, kWait));
    const QStringList w = wire().mid(0, 9);
    EXPECT_EQ(w, QStringList({"WHO:1", "RRP:1", "RCV:1", "RRP:1", "RCV:1", "RRP:1", "RCV:1", "RRP:1", "RCV:1"}));
    EXPECT_EQ(state(1), QStringLiteral("양호"));
    EXPECT_EQ(store.sprdStatus.backColor(2, 1), QColor(0, 255, 0));
    EXPECT_EQ(engine->CurrentDevice, 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended[0][0].toBool());
    EXPECT_TRUE(devices.DeviceOnline[0]);
    EXPECT_EQ(store.sprdRRP.text(1, 12), QStringLiteral("12000"));
    EXPECT_EQ(store.sprdRCV.text(1, 2), QStringLiteral("12345"));
    EXPECT_EQ(store.sprdRRP.text(1, 0), QStringLiteral("1"));

    // An editor open: every RCV is followed by the user parameters.
    engine->SettingsFormOpen = true;
    // Counting starts from the current write position, so frames sent before the editor flag was
    // set are not mixed in.
    const int from = port.written.size();
    ASSERT_TRUE(waitFor([&] { return port.written.size() >= from + 9; }, kWait));
    const QStringList more = wire(from);
    // Matching starts at the first RRP after the flag, because a poll already under way may still
    // finish with the old RRP/RCV pattern.
    const int first = more.indexOf(QStringLiteral("RRP:1"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(more.mid(first, 6), QStringList({"RRP:1", "RCV:1", "RUP:1", "RRP:1", "RCV:1", "RUP:1"}));
    EXPECT_EQ(store.sprdUP.text(1, 392), QStringLiteral("392"));
}

TEST_F(Engine, OfThreeDevicesOnlyTheAnsweringOneIsPolled)
{
    build({1, 2, 3});
    // Only device 2 answers; devices 1 and 3 get silence for every command.
    port.responder = [](const QByteArray& f) { return deviceOf(f) == 2 ? goodReply(f) : QList<QByteArray>{}; };
    QSignalSpy shown(engine.get(), &LinkEngine::currentDeviceShown);
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 5; }, kWait));
    const QStringList w = wire();
    // Each silent device gets three WHO sends before being given up, and the answered WHO:2 is
    // sent once. In this three-device run the first frame after the check is RUP:2.
    EXPECT_EQ(w.mid(0, 8), QStringList({"WHO:1", "WHO:1", "WHO:1", "WHO:2", "WHO:3", "WHO:3", "WHO:3", "RUP:2"}));
    EXPECT_EQ(state(1), QStringLiteral("불량"));
    EXPECT_EQ(state(2), QStringLiteral("양호"));
    EXPECT_EQ(state(3), QStringLiteral("불량"));
    // Device 1 failed, so its status cell is black rather than the green seen for a good device.
    EXPECT_EQ(store.sprdStatus.backColor(2, 1), QColor(0, 0, 0));
    EXPECT_EQ(engine->CurrentDevice, 2);
    ASSERT_GE(shown.count(), 1);
    EXPECT_EQ(shown.last()[0].toInt(), 2);
    // Every frame after the link check must be addressed to device 2.
    for (const QString& f : w.mid(8))
        EXPECT_TRUE(f.endsWith(QStringLiteral(":2"))) << f.toStdString();
    EXPECT_EQ(devices.DeviceOnline, QVector<bool>({false, true, false}));
}

TEST_F(Engine, AReplyInThreeChunksIsTakenWithoutAResend)
{
    build({1});
    port.gapMs = 25; // well inside the 80 ms time-out
    port.responder = [](const QByteArray& f) {
        const QByteArray r = goodReply(f).value(0);
        // Splits the reply into thirds, with the last chunk taking any remainder. At a 25 ms gap
        // the final chunk arrives about 50 ms after the first, still inside the 80 ms time-out.
        const int a = int(r.size()) / 3;
        return QList<QByteArray>{r.left(a), r.mid(a, a), r.mid(2 * a)};
    };
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 3; }, kWait));
    EXPECT_EQ(wire().mid(0, 5), QStringList({"WHO:1", "RRP:1", "RCV:1", "RRP:1", "RCV:1"}));
    // A zero retry count shows that no chunk boundary was taken as a time-out.
    EXPECT_EQ(engine->RetryCount, 0);
    EXPECT_EQ(store.sprdRCV.text(1, 2), QStringLiteral("12345"));
}

TEST_F(Engine, TwoSilencesThenAReply)
{
    build({1});
    int rrpSeen = 0;
    // Only the first two RRP frames go unanswered; the third and every later command get good
    // replies.
    port.responder = [&](const QByteArray& f) {
        if (cmdOf(f) == "RRP" && ++rrpSeen <= 2)
            return QList<QByteArray>{};
        return goodReply(f);
    };
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    // Three RRP sends mean the third send got through before the three-send limit, so the device
    // stays online.
    EXPECT_EQ(wire().mid(0, 5), QStringList({"WHO:1", "RRP:1", "RRP:1", "RRP:1", "RCV:1"}));
    EXPECT_TRUE(devices.DeviceOnline[0]);
    EXPECT_EQ(engine->RetryCount, 0);
}

// Ruling 1: a frame is sent at most three times, whatever arrives meanwhile.
TEST_F(Engine, NothingIsResentWithoutEnd)
{
    // label names the case in failure output, fault is device 1's answer to RRP, and gapMs is the
    // port's gap setting for that case.
    struct Case {
        const char* label;
        std::function<QList<QByteArray>(const QByteArray&)> fault;
        int gapMs;
    };
    const QByteArray ng = QByteArray("\x02" "001RRP,NG,0000,", 15) + QByteArray(34, '\0') + "\x03\r\n";
    // Each fault arrives instead of a valid RRP reply: noise text, an NG status, a reply for RCV,
    // an RRP reply of the wrong length, or a run of start bytes.
    const Case cases[] = {
        {"noise", [](const QByteArray&) { return QList<QByteArray>(8, "noise!"); }, 30},
        {"NG status", [ng](const QByteArray&) { return QList<QByteArray>{ng}; }, 0},
        {"another command", [](const QByteArray& f) { return QList<QByteArray>{replies::rcv(deviceOf(f))}; }, 0},
        {"another length", [](const QByteArray& f) {
             return QList<QByteArray>{replies::frame(deviceOf(f), "RRP", "0001," + replies::words({7}))};
         }, 0},
        {"STX trickle", [](const QByteArray&) { return QList<QByteArray>(60, QByteArray(1, '\x02')); }, 30},
    };
    for (const auto& c : cases) {
        // Clearing the written frames lets each case read its own sequence from the start.
        port.written.clear();
        // Two devices are used so that giving up on device 1 shows as the switch to RRP:2.
        build({1, 2});
        // Device 1 answers its RRP with the fault, everything else is good.
        port.gapMs = c.gapMs;
        port.responder = [&](const QByteArray& f) {
            if (deviceOf(f) == 1 && cmdOf(f) == "RRP")
                return c.fault(f);
            return goodReply(f);
        };
        open();
        // Waits until device 2 is polled, which happens only after device 1's RRP has been
        // abandoned.
        ASSERT_TRUE(waitFor([&] { return wire().contains(QStringLiteral("RRP:2")); }, kWait)) << c.label;
        const QStringList w = wire();
        const int first = int(w.indexOf(QStringLiteral("RRP:1")));
        // Exactly three RRP:1 sends and then RRP:2 means no fault caused a fourth send.
        EXPECT_EQ(w.mid(first, 4), QStringList({"RRP:1", "RRP:1", "RRP:1", "RRP:2"})) << c.label;
        EXPECT_EQ(store.sprdRRP.text(1, 1), QString()) << c.label; // nothing decoded
        EXPECT_EQ(state(1), QStringLiteral("양호")) << c.label;    // a poll keeps the grid state
        // The port is closed and the engine released so the next case starts from a new engine.
        port.setPortOpen(false);
        engine->portClosed();
        engine.reset();
    }
}

TEST_F(Engine, WhoWithoutTheModelTextEndsAfterThreeSends)
{
    build({1, 2});
    port.responder = [](const QByteArray& f) {
        // Device 1 answers WHO with a model text the engine does not accept, so its replies count
        // as failures.
        return deviceOf(f) == 1 ? QList<QByteArray>{replies::who(1, "XY999 V1")} : goodReply(f);
    };
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RRP") >= 1; }, kWait));
    EXPECT_EQ(wire().mid(0, 4), QStringList({"WHO:1", "WHO:1", "WHO:1", "WHO:2"}));
    EXPECT_EQ(state(1), QStringLiteral("불량"));
    EXPECT_EQ(engine->CurrentDevice, 2);
}

TEST_F(Engine, WhoFindsTheModelTextBehindAZeroByte)
{
    build({1});
    port.responder = [](const QByteArray& f) {
        // The explicit size keeps the embedded zero bytes, which a plain C string would cut off at
        // the first zero.
        return cmdOf(f) == "WHO" ? QList<QByteArray>{replies::who(1, QByteArray("ID\0\0QZ415 V2.1", 13))}
                                 : goodReply(f);
    };
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RRP") >= 1; }, kWait));
    // WHO:1 is followed straight by RRP:1, so the model text behind the zero bytes was accepted on
    // the first send.
    EXPECT_EQ(wire().mid(0, 2), QStringList({"WHO:1", "RRP:1"}));
    EXPECT_EQ(state(1), QStringLiteral("양호"));
}

// The data logger's condition: current values read since the port opened.
TEST_F(Engine, CurrentValuesCountAsReadFromTheFirstReplyAfterTheOpen)
{
    build({1});
    bool answerRcv = false;
    port.responder = [&](const QByteArray& f) {
        // RCV stays silent until answerRcv is set; every other command gets a good reply.
        return cmdOf(f) == "RCV" && !answerRcv ? QList<QByteArray>{} : goodReply(f);
    };
    devices.CurrentValuesRead[0] = true; // from an earlier open
    open();
    // Opening the port clears the flag at once, before any reply arrives.
    EXPECT_FALSE(devices.CurrentValuesRead[0]);
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    EXPECT_TRUE(devices.DeviceRunning[0]); // the run parameters say running
    // Run parameters alone do not set the flag; only an answered RCV does, as the last wait shows.
    EXPECT_FALSE(devices.CurrentValuesRead[0]);
    answerRcv = true;
    ASSERT_TRUE(waitFor([&] { return devices.CurrentValuesRead[0]; }, kWait));
}

// Ruling 2: a "불량" device is never polled, index 0 included; with no good
// device the link check starts again.
TEST_F(Engine, NextGoodDevIndexTestsEveryIndex)
{
    build({1, 2, 3, 4});
    struct Case {
        QStringList states;
        int start;
        int expected;
    } cases[] = {
        {{"불량", "양호", "불량", "불량"}, 2, 1},
        {{"불량", "양호", "불량", "불량"}, 4, 1},
        {{"불량", "불량", "불량", "양호"}, 0, 3},
        {{"양호", "불량", "양호", "불량"}, 3, 0},
        {{"불량", "불량", "불량", "불량"}, 0, -1},
        {{"", "", "", ""}, 1, -1},
    };
    // The cases show the search runs onward from start and wraps past the last row, giving 1 from
    // start 2 or 4. It returns -1 when no row reads "양호", whether the rows read "불량" or are empty.
    for (const auto& c : cases) {
        for (int r = 1; r <= 4; ++r)
            store.sprdStatus.setText(2, r, c.states[r - 1]);
        EXPECT_EQ(engine->NextGoodDevIndex(c.start), c.expected) << c.states.join(',').toStdString() << " " << c.start;
    }
    // Every status is empty after the last case, yet NextDevIndex still steps 3 to 0 and 1 to 2.
    // It moves by position and wraps without consulting the state text.
    engine->PollDevIndex = 3;
    EXPECT_EQ(engine->NextDevIndex(), 0);
    engine->PollDevIndex = 1;
    EXPECT_EQ(engine->NextDevIndex(), 2);
}

TEST_F(Engine, ABadFirstDeviceIsNeverPolled)
{
    build({1, 2, 3});
    // Only device 3 answers, so both device 1 at index 0 and device 2 must be marked "불량".
    port.responder = [](const QByteArray& f) { return deviceOf(f) == 3 ? goodReply(f) : QList<QByteArray>{}; };
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 4; }, kWait));
    const QStringList w = wire();
    // Polling starts right after WHO:3, the last link-check frame.
    const int polls = int(w.indexOf(QStringLiteral("WHO:3"))) + 1;
    for (const QString& f : w.mid(polls))
        EXPECT_EQ(f.right(2), QStringLiteral(":3")) << f.toStdString();
}

TEST_F(Engine, WithNoGoodDeviceTheLinkCheckStartsAgain)
{
    build({1, 2});
    bool answer = true;
    // Devices answer until answer is cleared, then everything goes silent.
    port.responder = [&](const QByteArray& f) { return answer ? goodReply(f) : QList<QByteArray>{}; };
    QSignalSpy ended(engine.get(), &LinkEngine::linkCheckEnded);
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 2; }, kWait));
    // The device list is rebuilt meanwhile: no state reads "양호" any more.
    store.sprdStatus.setText(2, 1, QString());
    store.sprdStatus.setText(2, 2, QString());
    answer = false;
    const int from = port.written.size();
    // The second linkCheckEnded must report failure, because no device answered the repeated
    // check.
    ASSERT_TRUE(waitFor([&] { return ended.count() >= 2; }, kWait));
    EXPECT_FALSE(ended.last()[0].toBool());
    const QStringList w = wire(from);
    const int who = int(w.indexOf(QStringLiteral("WHO:1")));
    ASSERT_GE(who, 0);
    // Each silent device gets three WHO sends in turn, starting again from device 1.
    EXPECT_EQ(w.mid(who, 6), QStringList({"WHO:1", "WHO:1", "WHO:1", "WHO:2", "WHO:2", "WHO:2"}));
    // And once more from the first device.
    ASSERT_TRUE(waitFor([&] { return wire(from).count(QStringLiteral("WHO:1")) >= 4; }, kWait));
}

// Ruling 3: a request posted before a close never runs after the reopen.
TEST_F(Engine, OpeningThePortDropsTheWaitingRequests)
{
    build({1});
    port.responder = goodReply;
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    port.setPortOpen(false);
    engine->portClosed();
    // A request, a retry count and a partly received frame are left behind while the port is
    // closed. The 50 ms wait lets any pending timer run before the reopen.
    LinkRequest r;
    r.code = LinkEngine::StepReadUserParams;
    r.index = 5;
    r.endIndex = 9;
    engine->post(r);
    engine->RetryCount = 2;
    engine->sprdCommD().append("\x02" "001RRP,OK,0000,");
    QTest::qWait(50);

    const int from = port.written.size();
    open();
    // Opening clears all three at once, before any reply.
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
    EXPECT_EQ(engine->RetryCount, 0);
    EXPECT_EQ(engine->sprdCommD().count(), 0);
    // The status background is reset to white on open, while the text waits for the new check.
    EXPECT_EQ(store.sprdStatus.backColor(2, 1), QColor(255, 255, 255));
    EXPECT_EQ(state(1), QStringLiteral("양호")); // the text stays until the check
    ASSERT_TRUE(waitFor([&] { return port.written.size() >= from + 6; }, kWait));
    const QStringList w = wire(from);
    EXPECT_EQ(w.first(), QStringLiteral("WHO:1"));
    // The posted user-parameter read never reaches the wire.
    EXPECT_FALSE(w.contains(QStringLiteral("RUP:1")));
}

// Ruling 4: a reply marks linked the device the request was addressed to.
TEST_F(Engine, AReplyMarksTheAddressedDevice)
{
    build({1, 2});
    // Device 1 answers the link check and user parameters, not the polls.
    port.responder = [](const QByteArray& f) {
        if (deviceOf(f) == 1 && (cmdOf(f) == "RRP" || cmdOf(f) == "RCV"))
            return QList<QByteArray>{};
        return goodReply(f);
    };
    open();
    // Waits until device 1 is the current device and offline, since its polls go unanswered.
    ASSERT_TRUE(waitFor([&] { return engine->CurrentDevice == 1 && !devices.DeviceOnline[0]
                                     && port.countOf("RCV") >= 1; }, kWait));
    engine->SettingsFormOpen = true;
    ASSERT_TRUE(waitFor([&] { return !store.sprdUP.text(1, 1).isEmpty(); }, kWait));
    // The user-parameter read went to device 1 after device 2's current values.
    EXPECT_EQ(engine->PollDevIndex, 0); // already moved on to the next good device
    EXPECT_TRUE(devices.DeviceOnline[0]);
    EXPECT_TRUE(devices.DeviceOnline[1]);
    const QStringList w = wire();
    // The read must come directly after an RCV:2, so the reply that marks device 1 online answers
    // a request addressed to device 1.
    const int rup = int(w.indexOf(QStringLiteral("RUP:1")));
    ASSERT_GE(rup, 1);
    EXPECT_EQ(w[rup - 1], QStringLiteral("RCV:2"));
}

TEST_F(Engine, RefreshTimerFiresAfterAFullReadWhenAsked)
{
    build({1});
    port.responder = goodReply;
    // A single-shot zero-interval timer fires right after it is started, so fired counts how often
    // the engine started it.
    QTimer refresh;
    refresh.setSingleShot(true);
    refresh.setInterval(0);
    QSignalSpy fired(&refresh, &QTimer::timeout);
    engine->registerRefreshTimer(&refresh);
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 2; }, kWait));
    EXPECT_EQ(fired.count(), 0);
    engine->RefreshRequested = true;
    ASSERT_TRUE(waitFor([&] { return fired.count() == 1; }, kWait));
    EXPECT_FALSE(engine->RefreshRequested);
    // One RUP was sent for the request, since a single-device run sends none on its own.
    EXPECT_EQ(port.countOf("RUP"), 1);
    // With the flag gone no further user-parameter read follows.
    const int rcv = port.countOf("RCV");
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= rcv + 3; }, kWait));
    EXPECT_EQ(port.countOf("RUP"), 1);
    EXPECT_EQ(fired.count(), 1);
}

// Ruling 1 for a request step: abandoned after its third unanswered send,
// the waiting window told, polling resumed.
TEST_F(Engine, AnUnansweredRequestIsAbandonedAndTheWindowTold)
{
    build({1});
    int wupSeen = 0;
    port.responder = [&](const QByteArray& f) {
        if (cmdOf(f) == "WUP") {
            ++wupSeen;
            // a reply for another command, then silence
            return wupSeen == 1 ? QList<QByteArray>{replies::rcv(1)} : QList<QByteArray>{};
        }
        return goodReply(f);
    };
    constexpr int kTestStep = 102;
    // The first function sends WUP with the posted index and the first two data bytes and waits
    // for a WUP reply. The second runs on that reply and returns to reading run parameters. The
    // third is left empty.
    engine->setStep(kTestStep, {
        [](LinkEngine& e) {
            e.expectReply(e.CurrentDevice, "WUP", e.ParamIndex, e.timings().longWaitMs);
            e.protocol().SendWUP(e.CurrentDevice, e.ParamIndex, QByteArray(reinterpret_cast<const char*>(e.SendData.data()), 2));
        },
        [](LinkEngine& e) {
            e.ParamsWritten = true;
            e.CommStep = LinkEngine::StepReadRunParams;
        },
        {},
    });
    auto watcher = std::make_unique<StepWatcher>();
    engine->registerStepView(watcher.get());
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    LinkRequest r;
    r.code = kTestStep;
    r.index = 5;
    // index becomes ParamIndex, sent as "0005", and data becomes SendData, as the frame check
    // below shows.
    r.data = {0x27, 0x10};
    engine->post(r);
    ASSERT_TRUE(waitFor([&] { return !watcher->ended.isEmpty(); }, kWait));
    EXPECT_EQ(watcher->ended.first(), qMakePair(kTestStep, false));
    EXPECT_EQ(port.countOf("WUP"), 3);
    // Abandoning the request marks the device offline until its next reply.
    EXPECT_FALSE(devices.DeviceOnline[0]);
    const int wupAt = indexOfFrame("WUP");
    EXPECT_EQ(port.written[wupAt], QByteArray("\x02" "001WUP,0005,\x27\x10\x03\r\n"));
    const int rrp = port.countOf("RRP");
    // Two more RRP sends show polling resumed after the abandoned request.
    ASSERT_TRUE(waitFor([&] { return port.countOf("RRP") >= rrp + 2; }, kWait));
    EXPECT_TRUE(devices.DeviceOnline[0]); // linked again at its next reply
    EXPECT_EQ(port.countOf("WUP"), 3);

    // A closed window is never reached.
    watcher.reset();
    // Setting the count to 1 makes every later WUP silent, so the second request also ends after
    // three sends with no view registered.
    wupSeen = 1;
    engine->post(r);
    ASSERT_TRUE(waitFor([&] { return port.countOf("WUP") == 6; }, kWait));
    ASSERT_TRUE(waitFor([&] { return port.countOf("RRP") >= rrp + 4; }, kWait));
}

TEST_F(Engine, ACodeWithoutAStepIsRefusedAndPollingGoesOn)
{
    build({1});
    port.responder = goodReply;
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    LinkRequest r;
    r.code = 999;
    // post rejects a code with no registered step, and nothing is queued.
    EXPECT_FALSE(engine->post(r));
    const int rcv = port.countOf("RCV");
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= rcv + 2; }, kWait));
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
    EXPECT_GE(engine->CommStep, 1); // polling: the current values or the run parameters
    EXPECT_LE(engine->CommStep, 2);
}

TEST_F(Engine, ClosingThePortStopsTheEngine)
{
    build({1});
    port.responder = goodReply;
    open();
    ASSERT_TRUE(waitFor([&] { return port.countOf("RCV") >= 1; }, kWait));
    port.setPortOpen(false);
    engine->portClosed();
    const int n = port.written.size();
    // Every send goes out from the send timer, which runs once at a time: once it is still, nothing
    // more can be sent.
    ASSERT_TRUE(waitFor([&] { return !engine->tmrSend.isActive(); }, kWait));
    EXPECT_EQ(port.written.size(), n);
}

} // namespace

#include "LinkEngineTest.moc"
