// Requests that windows post, carried out by the engine with the program's
// own timings against the simulator paced at 9600 baud: what one gesture of
// the user posts (an entry, then a click) all reaches the controller, in the
// order given and to the device it was given for; a stop drops what waits;
// a damaged reply costs at most one reply time-out.

#include "Frame.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "TransferView.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::two;
using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;

bool isPoll(const QByteArray& f)
{
    const QByteArray cmd = f.mid(4, 3);
    return cmd == "WHO" || cmd == "RRP" || cmd == "RCV" || f == Frame::RUP(f.mid(1, 3).toInt(), 0);
}

// A frame's command and numbers: "WPD,0006,0007".
QByteArray head(const QByteArray& f)
{
    const QByteArray cmd = f.mid(4, 3);
    const int numbers = (cmd == "WPD" || cmd == "RPD") ? 2 : (cmd == "WSD" || cmd == "RSD") ? 3 : 1;
    return f.mid(1, 3) + f.mid(4, 3 + 5 * numbers);
}

LinkRequest request(int code, int index = 0, std::array<quint8, 2> data = {0, 0})
{
    LinkRequest r;
    r.code = code;
    r.index = index;
    r.data = data;
    return r;
}

class SendWindow : public QObject, public TransferView {
public:
    QString formName() const override { return RequestSteps::SendForm; }
    QString transferType() const override { return QStringLiteral("1"); }
    void setStatusText(int index, const QString& text) override { status[index] = text; }
    std::map<int, QString> status;
};

class RequestQueue : public SimLinkFixture {
protected:
    void start(const QList<int>& numbers = {1}, const LinkEngine::Timings& t = programTimings())
    {
        startPacedLink(numbers, t);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && !devices.DeviceOnline.contains(false); }, kWait));
    }
    QList<QByteArray> requestHeads(qsizetype from = 0) const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames().mid(from))
            if (!isPoll(f))
                out.append(head(f));
        return out;
    }
    bool idle() const
    {
        return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3;
    }
    // Waits for the requests to be carried out and one poll after them.
    bool settled()
    {
        if (!waitFor([&] { return idle(); }, kWait))
            return false;
        const qsizetype n = sim->receivedFrames().size();
        return waitFor([&] { return sim->receivedFrames().mid(n).contains(Frame::RCV(1)) || devices.count() > 1; },
                       kWait);
    }
};

// ---------------------------------------------------------------------------
// One gesture: an entry committed by leaving its box, then the click that
// left it, both posted before the engine's next send.

struct GestureCase {
    const char* what;
    std::function<void(ParameterStore&, SimDevice&)> before;
    QList<LinkRequest> posts;
    QList<QByteArray> heads;
    std::function<void(SimDevice&)> after;
};

TEST_F(RequestQueue, EveryPostOfOneGestureReachesTheControllerInOrder)
{
    start();
    LinkRequest name = request(103, 16);
    LinkRequest item = request(201, 7, {0, 42});
    item.pattern = 6;
    LinkRequest append = request(203, 1, {0, 5});
    append.pattern = 5;
    append.segment = 4;
    append.segCount = 5;
    LinkRequest wait = request(202, 9, {0, 1});
    wait.pattern = 5;
    wait.segment = 1;
    wait.endIndex = 9;
    const QList<GestureCase> cases = {
        {"run screen: start pattern, then run",
         {},
         {request(101, 8, {0, 5}), request(101, 1, {0, 1})},
         {"001WRP,0008", "001WRP,0001"},
         [](SimDevice& d) {
             EXPECT_EQ(d.runParam(8), 5);
             EXPECT_EQ(d.runParam(1), 1);
         }},
        {"run settings: screen-off time, then a toggle",
         {},
         {request(102, 11, {0, 30}), request(102, 12, {0, 1})},
         {"001WUP,0011", "001WUP,0012"},
         [](SimDevice& d) {
             EXPECT_EQ(d.userParam(11), 30);
             EXPECT_EQ(d.userParam(12), 1);
         }},
        {"pattern editor: a name, then an item of another pattern",
         [](ParameterStore& s, SimDevice&) { s.sprdTD.setText(1, 16, QStringLiteral("NEW NAME")); },
         {name, item},
         {"001WTD,0016", "001RTD,0016", "001WPD,0006,0007", "001RPD,0006,0007"},
         [](SimDevice& d) {
             EXPECT_EQ(d.text(16).left(8), QByteArray("NEW NAME"));
             EXPECT_EQ(d.patternItem(6, 7), 42);
         }},
        {"segment editor: an appended segment, then a click in segment 1",
         [](ParameterStore& s, SimDevice& d) {
             d.setPatternItem(5, 1, 3);
             s.sprdPD.setText(1, 5, QStringLiteral("5"));
             for (int seg = 1; seg <= 5; ++seg)
                 for (int k = 1; k <= 29; ++k)
                     s.sprdSD.setText((seg - 1) * 29 + k, 5, QString::number(seg * 100 + k));
         },
         {append, wait},
         {"001WPD,0005,0001", "001WSD,0005,0004,0000", "001WSD,0005,0005,0000", "001RPD,0005,0001",
          "001RSD,0005,0005,0000", "001WSD,0005,0001,0009", "001RSD,0005,0001,0009"},
         [](SimDevice& d) {
             EXPECT_EQ(d.patternItem(5, 1), 5);
             EXPECT_EQ(d.segmentItem(5, 4, 3), 403);
             EXPECT_EQ(d.segmentItem(5, 5, 29), 529);
             EXPECT_EQ(d.segmentItem(5, 1, 9), 1);
         }},
        {"system editor: a filter, then a button",
         {},
         {request(102, 120, {0, 30}), request(102, 121, {0, 0})},
         {"001WUP,0120", "001WUP,0121"},
         [](SimDevice& d) {
             EXPECT_EQ(d.userParam(120), 30);
             EXPECT_EQ(d.userParam(121), 0);
         }},
    };
    for (const GestureCase& c : cases) {
        if (c.before)
            c.before(store, *sim->device(1));
        ASSERT_TRUE(waitFor([&] { return idle(); }, kWait)) << c.what;
        const qsizetype from = sim->receivedFrames().size();
        for (const LinkRequest& r : c.posts)
            ASSERT_TRUE(engine->post(r)) << c.what;
        ASSERT_TRUE(settled()) << c.what;
        EXPECT_EQ(requestHeads(from), c.heads) << c.what;
        c.after(*sim->device(1));
    }
}

// The screen's redraw asks for a pattern's name just after 중지 (stop) was
// clicked: both go out, the stop first.
TEST_F(RequestQueue, AStopIsNotLostToTheRedrawsNameRead)
{
    start();
    sim->device(1)->setRunParam(8, 2);
    ASSERT_TRUE(engine->post(request(101, 1, {0, 1})));
    ASSERT_TRUE(waitFor([&] { return sim->device(1)->runParam(1) == 1; }, kWait));
    ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));

    const qsizetype from = sim->receivedFrames().size();
    LinkRequest nameRead = request(4, 13);
    nameRead.endIndex = 13;
    nameRead.background = true;
    ASSERT_TRUE(engine->post(request(101, 1, {0, 0})));
    ASSERT_TRUE(engine->post(nameRead));
    ASSERT_TRUE(engine->post(nameRead)); // the next redraw: merged
    EXPECT_EQ(engine->waitingRequests().size(), 2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestHeads(from), (QList<QByteArray>{"001WRP,0001", "001RTD,0013"}));
    EXPECT_EQ(sim->device(1)->runParam(1), 0);
}

// 운전 on rows 1, 2, 3 of the multi grid in quick succession.
TEST_F(RequestQueue, QuickClicksInTheMultiGridReachEveryDevice)
{
    start({1, 2, 3});
    for (int device : {1, 2, 3}) {
        LinkRequest run = request(312, 1, {0, 1});
        run.device = device;
        ASSERT_TRUE(engine->post(run));
        QTest::qWait(20);
    }
    for (int device : {1, 2, 3})
        EXPECT_TRUE(waitFor([&] { return sim->device(device)->runParam(1) == 1; }, kWait)) << device;
}

// Devices 1, 2, 3; device 1 falls silent. A run-mode command for device 3 is
// posted as the poll of device 1 is sent for the third time: the poll's
// give-up moves the polling on, never the command.
TEST_F(RequestQueue, ACommandPostedWhileAPollGivesUpGoesToItsOwnDevice)
{
    start({1, 2, 3}, programTimings(500));
    sim->setSilent(1, true);
    int sends = 0;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f.mid(1, 6) != "001RRP" && f.mid(1, 6) != "001RCV")
            return;
        if (++sends == 3) {
            LinkRequest mode = request(311, 1, {0, 1});
            mode.device = 3;
            engine->post(mode);
        }
    });
    ASSERT_TRUE(waitFor([&] { return sim->device(3)->userParam(1) == 1; }, kWait));
    QObject::disconnect(c);
    EXPECT_EQ(sim->device(2)->userParam(1), 0);
    for (const QByteArray& f : sim->receivedFrames())
        EXPECT_NE(f.mid(1, 6), QByteArray("002WUP")) << f.toStdString();
}

// 단독운전 asks for a refresh; the screen's first redraw asks for a name.
// The name read does not answer the refresh: the user parameters are read.
TEST_F(RequestQueue, ARefreshIsAnsweredOnlyByTheReadOfTheUserParameters)
{
    start();
    const qsizetype from = sim->receivedFrames().size();
    engine->RefreshRequested = true;
    LinkRequest nameRead = request(4, 12);
    nameRead.endIndex = 12;
    nameRead.background = true;
    ASSERT_TRUE(engine->post(nameRead));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(Frame::RTD(1, 12)); }, kWait));
    EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(Frame::RUP(1, 0)); }, kWait));
    EXPECT_TRUE(waitFor([&] { return !engine->RefreshRequested; }, kWait));
}

// Device 3 was current and its patterns fetched; the port is closed and
// opened again, and device 1 answers first.
TEST_F(RequestQueue, ReopeningWithAnotherCurrentDeviceDropsWhatWasFetched)
{
    start({1, 3});
    engine->setCurrentDevice(3);
    engine->PatternReceived[0] = true;
    engine->NameReceived[0] = true;
    store.sprdPD.setText(1, 1, QStringLiteral("7"));
    store.sprdSD.setText(3, 1, QStringLiteral("250"));
    store.sprdTD.setText(1, 12, QStringLiteral("OF DEVICE 3"));
    store.sprdTD.setText(1, 1, QStringLiteral("OTHER TEXT"));

    port.setPortOpen(false);
    engine->portClosed();
    openPort(sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    EXPECT_EQ(engine->CurrentDevice, 1);
    EXPECT_FALSE(engine->PatternReceived[0]);
    EXPECT_FALSE(engine->NameReceived[0]);
    EXPECT_TRUE(store.sprdPD.text(1, 1).isEmpty());
    EXPECT_TRUE(store.sprdSD.text(3, 1).isEmpty());
    EXPECT_TRUE(store.sprdTD.text(1, 12).isEmpty());
    EXPECT_EQ(store.sprdTD.text(1, 1), QStringLiteral("OTHER TEXT")); // not a pattern's

    // Choosing the device that is current already keeps what was fetched.
    engine->PatternReceived[0] = true;
    engine->setCurrentDevice(1);
    EXPECT_TRUE(engine->PatternReceived[0]);
}

// A name read under way when another device becomes current does not land in
// the store, which now holds the new device's names.
TEST_F(RequestQueue, ANameReadForTheDeviceLeftIsNotKept)
{
    start({1, 3});
    ASSERT_EQ(engine->CurrentDevice, 1);
    sim->device(1)->setText(12, QByteArray("NAME OF ONE"));
    LinkRequest name = request(4, 12);
    name.endIndex = 12;
    const qsizetype from = sim->receivedFrames().size();
    engine->post(name);
    ASSERT_TRUE(waitFor([&] { return requestHeads(from).contains(QByteArray("001RTD,0012")); }, kWait));
    engine->setCurrentDevice(3);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(store.sprdTD.text(1, 12).isEmpty());
}

// A reserved start waits (run parameter 14 above 0): the polling reads the
// user parameters every cycle. A set loaded into the send window goes out as loaded.
TEST_F(RequestQueue, ASetSentWhileAReservedStartWaitsIsTheSetLoaded)
{
    start();
    sim->device(1)->setRunParam(14, 5);
    ASSERT_TRUE(waitFor([&] { return engine->ReservationWaiting; }, kWait));
    SendWindow window;
    engine->ActiveFormName = window.formName();
    engine->registerStepView(&window);
    for (int n = 1; n <= ParameterStore::UserParams; ++n)
        store.sprdUP.setText(1, n, QString::number(sim->device(1)->userParam(n)));
    store.sprdUP.setText(1, 30, QStringLiteral("77"));
    // Polls go by before the user clicks 송신.
    const qsizetype n = sim->receivedFrames().size();
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(n).count(Frame::RCV(1)) >= 2; }, kWait));
    ASSERT_TRUE(engine->post(request(151)));
    ASSERT_TRUE(waitFor([&] { return window.status[0] == QStringLiteral("송신 완료"); }, kWait));
    EXPECT_EQ(sim->device(1)->userParam(30), 77);
}

// A damaged reply on the line: the next good reply is taken, and the polling
// goes on within one reply time-out.
TEST_F(RequestQueue, ACutReplyOrLineNoiseIsPassedOver)
{
    start({1}, programTimings(500));
    QByteArray cut = QByteArray(1, Frame::STX) + "001RCS,OK,";
    cut.append(QByteArray(590, '\x55'));
    const QByteArray noises[] = {cut, QByteArray(1, Frame::STX) + "001RLG,OK,", QByteArray(1, Frame::STX) + "001RRQ,OK,"};
    int value = 10;
    for (const QByteArray& noise : noises) {
        ++value;
        ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
        sim->prefixNextReply(noise);
        sim->device(1)->setRunParam(5, quint16(value));
        const qsizetype from = sim->receivedFrames().size();
        EXPECT_TRUE(waitFor([&] { return store.sprdRRP.text(1, 5) == QString::number(value); }, kWait))
            << noise.left(12).toStdString();
        // No give-up: no frame went out three times in a row.
        const QList<QByteArray> frames = sim->receivedFrames().mid(from);
        for (qsizetype i = 2; i < frames.size(); ++i)
            EXPECT_FALSE(frames[i] == frames[i - 1] && frames[i] == frames[i - 2]) << frames[i].toStdString();
        EXPECT_TRUE(devices.DeviceOnline[0]);
    }
}

// A request posted while the link check waits for a WHO reply is carried
// out once the check has ended.
TEST_F(RequestQueue, ARequestPostedDuringTheLinkCheckWaitsForIt)
{
    SimOptions o;
    o.baud = 9600;
    startSim(o);
    setDevices({1});
    makeSteppedEngine(programTimings());
    bool posted = false;
    QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (!posted && f == Frame::WHO(1)) {
            posted = true;
            engine->post(request(102, 40, {0, 9}));
        }
    });
    openPort(sim->linkPath());
    engine->BaudText = QStringLiteral("9600");
    ASSERT_TRUE(waitFor([&] { return sim->device(1)->userParam(40) == 9; }, kWait));
    EXPECT_TRUE(posted);
    const QList<QByteArray> frames = sim->receivedFrames();
    EXPECT_EQ(frames.first(), Frame::WHO(1));
    EXPECT_EQ(frames.count(Frame::WUP(1, 40, two(0, 9))), 1);
}

// A stop abandons the screen read under way at once and drops what waits;
// past the bound a post is refused and the user told.
TEST_F(RequestQueue, AStopDropsWhatWaitsAndTheQueueIsBounded)
{
    start();
    ASSERT_TRUE(engine->post(request(11)));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().contains(Frame::RCS(1)); }, kWait));
    ASSERT_TRUE(engine->post(request(102, 41, {0, 1})));
    LinkRequest stop;
    stop.code = LinkState::StopCode;
    ASSERT_TRUE(engine->post(stop));
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
    const qsizetype n = sim->receivedFrames().size();
    EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(n).contains(Frame::RRP(1, 0)); }, kWait));
    EXPECT_EQ(sim->device(1)->userParam(41), 0);

    QSignalSpy told(engine.get(), &LinkEngine::message);
    for (int i = 0; i < LinkState::MaxWaiting; ++i)
        engine->post(request(102, 42, {0, quint8(i)}));
    EXPECT_FALSE(engine->post(request(102, 43, {0, 1})));
    EXPECT_EQ(engine->waitingRequests().size(), LinkState::MaxWaiting);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last()[0].toString().contains(QStringLiteral("보내지 못했습니다")));
    engine->post(stop);
}

} // namespace
