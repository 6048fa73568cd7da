// Requests that windows post, carried out by the engine with the program's
// own timings against the simulator paced at 9600 baud: what one gesture of
// the user posts (an entry, then a click) all reaches the controller, in the
// order given and to the device it was given for; a stop drops what waits;
// a damaged reply costs at most one reply time-out.

#include "Frame.h"
#include "MessageBoxes.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "TransferView.h"

#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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
    QString transferType() const override { return type; }
    void setStatusText(int index, const QString& text) override { status[index] = text; }
    std::map<int, QString> status;
    QString type = QStringLiteral("1");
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
    LinkRequest name = LinkRequest::nameWrite(16, QStringLiteral("NEW NAME"));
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
         {},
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

// ---------------------------------------------------------------------------
// What a write sends is fixed when it is posted, and a reply lands only in
// the data of the device the store holds.

// The store as another device's data would leave it: every cell a write of
// the table below might take.
void scribble(ParameterStore& s)
{
    for (int n = 1; n <= ParameterStore::Texts; ++n)
        s.sprdTD.setText(1, n, QStringLiteral("OTHER"));
    for (int n = 1; n <= ParameterStore::UserParams; ++n) {
        s.sprdUP.setText(1, n, QStringLiteral("1"));
        s.sprdUP_DT.setText(1, n, QStringLiteral("1"));
    }
    for (int p : {4, 5, 7}) {
        for (int k = 1; k <= ParameterStore::PatternItems; ++k)
            s.sprdPD.setText(k, p, QStringLiteral("1"));
        for (int c = 1; c <= 10 * ParameterStore::SegmentItems; ++c)
            s.sprdSD.setText(c, p, QStringLiteral("1"));
    }
}
bool scribbled(const ParameterStore& s)
{
    bool same = s.sprdTD.text(1, 16) == QStringLiteral("OTHER") && s.sprdTD.text(1, 3) == QStringLiteral("OTHER");
    for (int p : {4, 5, 7}) {
        for (int k = 1; k <= ParameterStore::PatternItems; ++k)
            same = same && s.sprdPD.text(k, p) == QStringLiteral("1");
        for (int c = 1; c <= 10 * ParameterStore::SegmentItems; ++c)
            same = same && s.sprdSD.text(c, p) == QStringLiteral("1");
    }
    return same;
}
QString seg(int p, int s, int k) { return QString::number(p * 1000 + s * 40 + k); }

struct PostedWriteCase {
    const char* what;
    std::function<void(ParameterStore&)> fill; // the values posted, in the store of device 1
    LinkRequest request;
    std::function<void(SimDevice&)> check; // device 1 holds them afterwards
};

// Devices 1 and 2. Each write is posted for device 1, then device 2 is
// picked before it is sent, and the store takes other values: the frames
// carry what was posted to device 1, and device 2's store and marks keep
// what they hold.
TEST_F(RequestQueue, AWriteSendsWhatWasPostedToItsDeviceWhateverTheStoreHoldsLater)
{
    start({1, 2});
    auto req = [](int code, int index, int endIndex, int pattern, int segment, int segCount, int word = 0) {
        LinkRequest r = request(code, index, {quint8(word >> 8), quint8(word & 0xFF)});
        r.endIndex = endIndex;
        r.pattern = pattern;
        r.segment = segment;
        r.segCount = segCount;
        return r;
    };
    auto fillPattern = [](ParameterStore& s, int p, int segments) {
        s.sprdPD.setText(1, p, QString::number(segments));
        for (int k = 2; k <= ParameterStore::PatternItems; ++k)
            s.sprdPD.setText(k, p, QString::number(p * 100 + k));
        for (int sg = 1; sg <= segments; ++sg)
            for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
                s.sprdSD.setText((sg - 1) * ParameterStore::SegmentItems + k, p, seg(p, sg, k));
    };
    auto checkPattern = [](SimDevice& d, int p, int segments) {
        EXPECT_EQ(d.patternItem(p, 1), segments);
        for (int k = 2; k <= ParameterStore::PatternItems; ++k)
            EXPECT_EQ(d.patternItem(p, k), p * 100 + k) << p << " item " << k;
        for (int sg = 1; sg <= segments; ++sg)
            for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
                EXPECT_EQ(QString::number(d.segmentItem(p, sg, k)), seg(p, sg, k)) << p << "/" << sg << "/" << k;
    };
    const QList<PostedWriteCase> cases = {
        {"a name (103)", {}, LinkRequest::nameWrite(16, QStringLiteral("NEW5")),
         [](SimDevice& d) { EXPECT_EQ(d.text(16).left(5), QByteArray("NEW5\0", 5)); }},
        {"a D/I name, as the editor posts it", {}, LinkRequest::nameWrite(3, QStringLiteral("PUMP")),
         [](SimDevice& d) { EXPECT_EQ(d.text(3).left(5), QByteArray("PUMP\0", 5)); }},
        {"the clock rows (104)",
         [](ParameterStore& s) {
             const int v[] = {2026, 5, 6, 7, 8, 9};
             for (int k = 0; k < 6; ++k)
                 s.sprdUP_DT.setText(1, 12 + k, QString::number(v[k]));
         },
         req(104, 12, 17, 0, 0, 0),
         [](SimDevice& d) {
             EXPECT_EQ(d.userParam(12), 2026);
             EXPECT_EQ(d.userParam(17), 9);
         }},
        {"a set of user parameters (150)",
         [](ParameterStore& s) {
             for (int n = 30; n <= 33; ++n)
                 s.sprdUP.setText(1, n, QString::number(n + 50));
         },
         req(150, 30, 33, 0, 0, 0),
         [](SimDevice& d) {
             for (int n = 30; n <= 33; ++n)
                 EXPECT_EQ(d.userParam(n), n + 50) << n;
         }},
        {"a pattern item (201)", {}, LinkRequest::patternItemWrite(4, 9, 321),
         [](SimDevice& d) { EXPECT_EQ(d.patternItem(4, 9), 321); }},
        {"the rest of a segment range (202)", [&](ParameterStore& s) { fillPattern(s, 5, 2); }, req(202, 3, 6, 5, 2, 0, 777),
         [](SimDevice& d) {
             EXPECT_EQ(d.segmentItem(5, 2, 3), 777);
             for (int k = 4; k <= 6; ++k)
                 EXPECT_EQ(QString::number(d.segmentItem(5, 2, k)), seg(5, 2, k)) << k;
         }},
        {"an append (203, 204)", [&](ParameterStore& s) { fillPattern(s, 5, 3); }, req(203, 1, 0, 5, 2, 3, 3),
         [&](SimDevice& d) {
             EXPECT_EQ(d.patternItem(5, 1), 3);
             for (int sg = 2; sg <= 3; ++sg)
                 for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
                     EXPECT_EQ(QString::number(d.segmentItem(5, sg, k)), seg(5, sg, k)) << sg << "/" << k;
         }},
        {"a pattern reset (205)", [&](ParameterStore& s) { fillPattern(s, 4, 0); }, req(205, 0, 0, 4, 0, 0),
         [&](SimDevice& d) { checkPattern(d, 4, 0); }},
        {"a pattern copy (211, 212)", [&](ParameterStore& s) { fillPattern(s, 7, 3); }, req(211, 0, 0, 7, 1, 3),
         [&](SimDevice& d) { checkPattern(d, 7, 3); }},
    };
    for (const PostedWriteCase& c : cases) {
        ASSERT_TRUE(waitFor([&] { return idle(); }, kWait)) << c.what;
        engine->setCurrentDevice(1);
        if (c.fill)
            c.fill(store);
        const qsizetype from = sim->receivedFrames().size();
        ASSERT_TRUE(engine->post(c.request)) << c.what;
        engine->setCurrentDevice(2);
        scribble(store);
        ASSERT_TRUE(settled()) << c.what;
        const QList<QByteArray> heads = requestHeads(from);
        EXPECT_FALSE(heads.isEmpty()) << c.what;
        for (const QByteArray& h : heads)
            EXPECT_TRUE(h.startsWith("001")) << c.what << ": " << h.toStdString();
        c.check(*sim->device(1));
        EXPECT_TRUE(scribbled(store)) << c.what;
        EXPECT_EQ(std::count(engine->PatternReceived.begin(), engine->PatternReceived.end(), true), 0) << c.what;
        EXPECT_EQ(std::count(engine->NameReceived.begin(), engine->NameReceived.end(), true), 0) << c.what;
    }
}

// Devices 1 and 2. Pattern 3 of device 1 (12 segments) is copied to pattern
// 7; device 2 is picked when 4 of the 12 segments are written. Device 1's
// pattern 7 ends equal to pattern 3; its read-backs are not kept as device
// 2's pattern.
TEST_F(RequestQueue, ACopyUnderWayWhenAnotherDeviceIsPickedEndsWholeOnItsOwn)
{
    start({1, 2});
    SimDevice& one = *sim->device(1);
    one.setPatternItem(3, 1, 12);
    for (int k = 2; k <= ParameterStore::PatternItems; ++k)
        one.setPatternItem(3, k, quint16(300 + k));
    for (int sg = 1; sg <= 12; ++sg)
        for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
            one.setSegmentItem(3, sg, k, quint16(3000 + sg * 40 + k));
    // The window's copy in the store: pattern 3's values as pattern 7.
    for (int k = 1; k <= ParameterStore::PatternItems; ++k)
        store.sprdPD.setText(k, 7, QString::number(one.patternItem(3, k)));
    for (int sg = 1; sg <= 12; ++sg)
        for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
            store.sprdSD.setText((sg - 1) * ParameterStore::SegmentItems + k, 7,
                                 QString::number(one.segmentItem(3, sg, k)));
    int segmentsWritten = 0;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f.mid(1, 6) == "001WSD" && ++segmentsWritten == 4)
            QTimer::singleShot(0, [&] { engine->setCurrentDevice(2); });
    });
    LinkRequest copy = request(211);
    copy.pattern = 7;
    copy.segment = 1;
    copy.segCount = 12;
    ASSERT_TRUE(engine->post(copy));
    ASSERT_TRUE(waitFor([&] { return engine->CurrentDevice == 2; }, kWait));
    ASSERT_TRUE(settled());
    QObject::disconnect(c);
    for (int k = 1; k <= ParameterStore::PatternItems; ++k)
        EXPECT_EQ(one.patternItem(7, k), one.patternItem(3, k)) << k;
    for (int sg = 1; sg <= 12; ++sg)
        for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
            EXPECT_EQ(one.segmentItem(7, sg, k), one.segmentItem(3, sg, k)) << sg << "/" << k;
    EXPECT_FALSE(engine->PatternReceived[6]);
    EXPECT_TRUE(store.sprdPD.text(1, 7).isEmpty());
    EXPECT_TRUE(store.sprdSD.text(1, 7).isEmpty());
    for (const QByteArray& f : sim->receivedFrames())
        EXPECT_FALSE(f.mid(1, 3) == "002" && !isPoll(f)) << f.toStdString();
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

// A stop abandons the screen read under way at once and drops what of it
// waits, and nothing else: entries given before and after it go out.
TEST_F(RequestQueue, AStopAbandonsOnlyTheReadItStops)
{
    start();
    ASSERT_TRUE(engine->post(request(11)));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().contains(Frame::RCS(1)); }, kWait));
    ASSERT_TRUE(engine->post(request(102, 41, {0, 1})));
    ASSERT_TRUE(engine->post(request(11))); // asked again, not yet sent
    const qsizetype reads = sim->receivedFrames().count(Frame::RCS(1));
    ASSERT_TRUE(engine->post(LinkRequest::stop()));
    EXPECT_EQ(engine->waitingRequests().size(), 1);
    const qsizetype n = sim->receivedFrames().size();
    EXPECT_TRUE(waitFor([&] { return sim->device(1)->userParam(41) == 1; }, kWait));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim->receivedFrames().count(Frame::RCS(1)), reads);
    // The stop did not wait for the screen's reply: the write came next.
    EXPECT_EQ(requestHeads(n).value(0), QByteArray("001WUP,0041"));

    // Entries wait behind a read that is stopped before it is sent.
    const qsizetype from = sim->receivedFrames().size();
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(engine->post(request(102, 30 + i, {0, quint8(100 + i)})));
    ASSERT_TRUE(engine->post(request(11)));
    ASSERT_TRUE(engine->post(LinkRequest::stop()));
    ASSERT_TRUE(settled());
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(sim->device(1)->userParam(30 + i), 100 + i) << i;
    EXPECT_FALSE(sim->receivedFrames().mid(from).contains(Frame::RCS(1)));
}

// Past the bound a post is refused: nothing of it waits.
TEST_F(RequestQueue, TheQueueIsBounded)
{
    start();
    for (int i = 0; i < LinkState::MaxWaiting; ++i)
        ASSERT_TRUE(engine->post(request(102, 42, {0, quint8(i)})));
    EXPECT_FALSE(engine->post(request(102, 43, {0, 1})));
    EXPECT_EQ(engine->waitingRequests().size(), LinkState::MaxWaiting);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sim->device(1)->userParam(43), 0);
}

// A code that no step carries out is refused at the post.
TEST_F(RequestQueue, ACodeNoStepKnowsIsRefused)
{
    start();
    EXPECT_FALSE(engine->post(request(999)));
    EXPECT_FALSE(engine->post(request(105, 1, {0, 1})));
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
}

// The port is closed while entries wait: they are counted as not sent, and
// none goes out after the port is opened again.
TEST_F(RequestQueue, ClosingThePortCountsWhatWasNotSent)
{
    start();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(engine->post(request(102, 30 + i, {0, quint8(100 + i)})));
    port.setPortOpen(false);
    EXPECT_EQ(engine->portClosed(), 40);
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
    openPort(sim->linkPath());
    engine->BaudText = QStringLiteral("9600");
    const qsizetype from = sim->receivedFrames().size();
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).count(Frame::RCV(1)) >= 2; }, kWait));
    EXPECT_TRUE(requestHeads(from).isEmpty());
}

// A whole reply whose command no step awaits (a garbled letter: RCP for RRP)
// counts as no answer at once, as one from another address does: the poll
// goes out again without waiting for the reply time-out.
TEST_F(RequestQueue, AReplyOfAnUnknownCommandIsNoAnswerAtOnce)
{
    start({1}, programTimings(60000));
    ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
    const QByteArray garbled = Frame::RRP(1, 0);
    QByteArray reply = QByteArray(1, Frame::STX) + "001RCP,OK," + QByteArray(40, '\x01') + "\x03\r\n";
    int sends = 0;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f == garbled && ++sends == 1)
            sim->replaceNextReply(reply);
    });
    // Sent again long before the reply time-out of a minute would end.
    EXPECT_TRUE(waitFor([&] { return sends >= 2; }, 10000));
    QObject::disconnect(c);
    EXPECT_TRUE(devices.DeviceOnline[0]);
}


// Devices 1 and 2. Names, a pattern item and a segment range typed in the
// editors still wait when the parameter send is posted with a set loaded
// from a file: the set goes out as it was when the send was posted, though
// the read-backs of the entries ahead of it land in the store meanwhile, and
// the store shows the sent set afterwards.
TEST_F(RequestQueue, TheParameterSendWritesTheSetAsPostedWhateverWaitedAheadOfIt)
{
    start({1, 2});
    SendWindow window;
    window.type = QStringLiteral("0");
    engine->ActiveFormName = window.formName();
    engine->registerStepView(&window);
    SimDevice& one = *sim->device(1);
    one.setPatternItem(1, 1, 2);
    // The typed entries, posted while the editors' store held them.
    for (int n = 1; n <= 10; ++n)
        ASSERT_TRUE(engine->post(LinkRequest::nameWrite(11 + n, QStringLiteral("TYPED%1").arg(n, 2, 10, QLatin1Char('0')))));
    ASSERT_TRUE(engine->post(LinkRequest::patternItemWrite(1, 3, 7)));
    LinkRequest segment = request(202, 4, {0, 70});
    segment.pattern = 1;
    segment.segment = 2;
    segment.endIndex = 4;
    ASSERT_TRUE(engine->post(segment));
    // The file's set, loaded into the store.
    for (int n = 1; n <= ParameterStore::UserParams; ++n)
        store.sprdUP.setText(1, n, QString::number(one.userParam(n)));
    store.sprdUP.setText(1, 30, QStringLiteral("77"));
    for (int n = 1; n <= ParameterStore::Texts; ++n)
        store.sprdTD.setText(1, n, QStringLiteral("FILE%1").arg(n - 11, 2, 10, QLatin1Char('0')));
    for (int p = 1; p <= ParameterStore::Patterns; ++p)
        for (int k = 1; k <= ParameterStore::PatternItems; ++k)
            store.sprdPD.setText(k, p, QString::number(k == 1 ? (p == 1 ? 2 : 0) : k == 3 ? 3 : 0));
    for (int c = 1; c <= 2 * ParameterStore::SegmentItems; ++c)
        store.sprdSD.setText(c, 1, QString::number(500 + c));
    ASSERT_TRUE(engine->post(request(151)));
    // Checked once pattern 1 and its segments went out: the rest of the set
    // is sent the same way.
    ASSERT_TRUE(waitFor([&] { return requestHeads().contains(QByteArray("001WPD,0002,0000")); }, 4 * kWait));
    ASSERT_TRUE(engine->post(LinkRequest::stop()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(one.userParam(30), 77);
    for (int n = 1; n <= 10; ++n) {
        const QByteArray name = QStringLiteral("FILE%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        EXPECT_EQ(one.text(11 + n).left(name.size() + 1), name + '\0') << n;
        EXPECT_EQ(store.sprdTD.text(1, 11 + n), QString::fromLatin1(name)) << n;
    }
    EXPECT_EQ(one.patternItem(1, 3), 3);
    EXPECT_EQ(store.sprdPD.text(3, 1), QStringLiteral("3"));
    for (int c = 1; c <= 2 * ParameterStore::SegmentItems; ++c) {
        EXPECT_EQ(one.segmentItem(1, (c - 1) / ParameterStore::SegmentItems + 1, (c - 1) % ParameterStore::SegmentItems + 1),
                  500 + c) << c;
        EXPECT_EQ(store.sprdSD.text(c, 1), QString::number(500 + c)) << c;
    }
}

// 40 entries posted; the port is closed as the 11th goes out: the one on the
// wire is no entry left unsent.
TEST_F(RequestQueue, ClosingThePortDoesNotCountTheEntryOnTheWire)
{
    start();
    int written = 0;
    int notSent = -1;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f.mid(1, 6) == "001WUP" && ++written == 11)
            QTimer::singleShot(0, [&] {
                port.setPortOpen(false);
                notSent = engine->portClosed();
            });
    });
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(engine->post(request(102, 30 + i, {0, quint8(100 + i)})));
    ASSERT_TRUE(waitFor([&] { return notSent >= 0; }, kWait));
    QObject::disconnect(c);
    EXPECT_EQ(notSent, 29);
    EXPECT_TRUE(waitFor([&] { return sim->device(1)->userParam(40) == 110; }, kWait));
}

// A whole reply from another address is no answer: the poll goes out again
// as soon as that reply has come, whatever its command, long before a reply
// time-out of a minute would end.
TEST_F(RequestQueue, AReplyFromAnotherAddressIsNoAnswerAtOnce)
{
    start({1}, programTimings(60000));
    struct Case {
        QByteArray poll;
        QByteArray reply;
    };
    const QByteArray stx(1, Frame::STX);
    const QList<Case> cases = {
        {Frame::RRP(1, 0), stx + "002RRP,OK,0000" + QByteArray(35, '\x01') + "\x03\r\n"},
        {Frame::RCV(1), stx + "002RCV,OK," + QByteArray(45, '\x01') + "\x03\r\n"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
        int sends = 0;
        auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
            if (f == k.poll && ++sends == 1)
                sim->replaceNextReply(k.reply);
        });
        EXPECT_TRUE(waitFor([&] { return sends >= 2; }, 10000)) << k.poll.toStdString();
        QObject::disconnect(c);
        EXPECT_TRUE(devices.DeviceOnline[0]);
    }
}

// Devices 1 and 2, device 2's patterns cached. A fetch for device 1 ends
// after device 2 was picked: device 2's cache keeps what it held, and
// device 1's is not written from device 2's store.
TEST_F(RequestQueue, AFetchEndsSavingNoOtherDevicesPatternCache)
{
    startSim([] {
        SimOptions o;
        o.devices = {1, 2};
        return o;
    }());
    setDevices({1, 2});
    makeSteppedEngine();
    openPort(sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return idle() && !devices.DeviceOnline.contains(false); }, kWait));
    engine->setCurrentDevice(2);
    store.sprdPD.setText(1, 1, QStringLiteral("5"));
    store.sprdTD.setText(1, 12, QStringLiteral("OF TWO"));
    ASSERT_TRUE(common->SaveLastPData());
    QMap<QString, QByteArray> cached;
    for (const char* suffix : {"PD", "SD", "TD"}) {
        const QString path = dir.filePath(QStringLiteral("LastPData_2.%1").arg(QLatin1String(suffix)));
        cached.insert(path, testsupport::readFile(path));
    }
    engine->setCurrentDevice(1);
    engine->NameReceived.fill(true);
    std::fill(engine->PatternReceived.begin() + 20, engine->PatternReceived.end(), true);
    engine->ActiveFormName = RequestSteps::FetchForm;
    auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
        if (f == Frame::RPD(1, 10, 0))
            QTimer::singleShot(0, [&] { engine->setCurrentDevice(2); });
    });
    LinkRequest fetch = request(53);
    fetch.pattern = 1;
    ASSERT_TRUE(engine->post(fetch));
    ASSERT_TRUE(waitFor([&] { return requestHeads().contains(QByteArray("001RPD,0300,0000")); }, kWait));
    ASSERT_TRUE(waitFor([&] { return idle(); }, kWait));
    QObject::disconnect(c);
    for (auto it = cached.cbegin(); it != cached.cend(); ++it)
        EXPECT_EQ(testsupport::readFile(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LastPData_1.PD"))));
}


// ---------------------------------------------------------------------------
// Every request ends in one outcome, reported once: each way a request can
// end unwritten is told in the window that posted it while it is open (else
// in the status bar), with the device and what was not written, and the
// store then shows the controller's value.

class RequestOutcomes : public RequestQueue {
public:
    using RequestQueue::devices;
    using RequestQueue::engine;
    using RequestQueue::openPort;
    using RequestQueue::port;
    using RequestQueue::setDevices;
    using RequestQueue::settled;
    using RequestQueue::sim;
    using RequestQueue::store;
};

struct OutcomeCase {
    const char* what;
    // Posts the request from `window` (null: no window) and brings its end about.
    std::function<void(RequestOutcomes&, QWidget*)> act;
    bool fromWindow;        // told in the window, else in the status bar
    RequestOutcome outcome;
    QString said;           // part of what the user is told
};

TEST_F(RequestOutcomes, EveryWayARequestEndsUnwrittenIsToldOnceWhereItWasGiven)
{
    start({1, 2}, programTimings(500));
    std::vector<MessageBoxes::Request> boxes;
    MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
        boxes.push_back(r);
        return MessageBoxes::Reply{};
    });
    QStringList status;
    QObject::connect(engine.get(), &LinkEngine::message, [&](const QString& t) { status.append(t); });
    QList<std::pair<RequestOutcome, QString>> ended;
    QObject::connect(engine.get(), &LinkEngine::requestOutcome,
                     [&](const LinkRequest&, RequestOutcome o, const QString& t) {
                         if (o != RequestOutcome::Written)
                             ended.append({o, t});
                     });
    const QList<OutcomeCase> cases = {
        {"운전 for a controller that stopped answering",
         [](RequestOutcomes& t, QWidget* w) {
             t.sim->setSilent(2, true);
             LinkRequest run = LinkRequest::of(312);
             run.data = {0, 1};
             run.device = 2;
             ASSERT_TRUE(t.engine->post(run, w));
             ASSERT_TRUE(waitFor([&] { return t.sim->receivedFrames().count(Frame::WRP(2, 1, two(0, 1))) == 3; }, kWait));
             ASSERT_TRUE(waitFor([&] { return t.engine->waitingRequests().isEmpty() && t.engine->CommStep <= 3; }, kWait));
             t.sim->setSilent(2, false);
         },
         true, RequestOutcome::GivenUp, QStringLiteral("기기번호 [2] 운전 명령")},
        {"an entry past the bound",
         [](RequestOutcomes& t, QWidget* w) {
             t.sim->device(1)->setUserParam(45, 17);
             for (int i = 0; i < LinkState::MaxWaiting; ++i)
                 ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(44, i)));
             t.store.sprdUP.setText(1, 45, QStringLiteral("9")); // the typed value the window stored
             ASSERT_FALSE(t.engine->post(LinkRequest::userWrite(45, 9), w));
             // The store shows the controller's value again.
             ASSERT_TRUE(waitFor([&] { return t.store.sprdUP.text(1, 45) == QStringLiteral("17"); }, kWait));
         },
         true, RequestOutcome::Refused, QStringLiteral("기기번호 [1] 사용자 파라메터 45")},
        {"the port closed while entries wait",
         [](RequestOutcomes& t, QWidget* w) {
             ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(50, 1), w));
             for (int i = 1; i < 5; ++i)
                 ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(50 + i, i)));
             t.port.setPortOpen(false);
             t.engine->portClosed();
             t.openPort(t.sim->linkPath());
             t.engine->BaudText = QStringLiteral("9600");
             ASSERT_TRUE(waitFor([&] { return t.engine->CommStep == 2; }, kWait));
         },
         true, RequestOutcome::Cancelled, QStringLiteral("기기번호 [1] 사용자 파라메터 50")},
        {"the device list made again without the request's device",
         [](RequestOutcomes& t, QWidget* w) {
             for (int i = 0; i < 5; ++i)
                 ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(60, i)));
             LinkRequest r = LinkRequest::userWrite(61, 1);
             r.device = 2;
             ASSERT_TRUE(t.engine->post(r, w));
             t.setDevices({1});
             t.engine->deviceListChanged({1, 2});
             ASSERT_TRUE(t.settled());
             t.setDevices({1, 2});
             t.engine->deviceListChanged({1});
             ASSERT_TRUE(waitFor([&] { return t.engine->CommStep == 2 && !t.devices.DeviceOnline.contains(false); }, kWait));
         },
         true, RequestOutcome::Cancelled, QStringLiteral("기기번호 [2] 사용자 파라메터 61")},
        {"a request posted before any device was current, then the list made again",
         [](RequestOutcomes& t, QWidget*) {
             t.port.setPortOpen(false);
             t.engine->portClosed();
             t.openPort(t.sim->linkPath());
             t.engine->BaudText = QStringLiteral("9600");
             ASSERT_EQ(t.engine->CurrentDevice, 0);
             ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(62, 1)));
             t.engine->deviceListChanged({1, 2});
             ASSERT_TRUE(waitFor([&] { return t.engine->CommStep == 2 && !t.devices.DeviceOnline.contains(false); }, kWait));
         },
         false, RequestOutcome::Cancelled, QStringLiteral("기기 없음 사용자 파라메터 62")},
        {"a screen read whose window was closed, then stopped",
         [](RequestOutcomes& t, QWidget* w) {
             for (int i = 0; i < 5; ++i)
                 ASSERT_TRUE(t.engine->post(LinkRequest::userWrite(63, i)));
             ASSERT_TRUE(t.engine->post(LinkRequest::of(11), w));
             w->hide();
             ASSERT_TRUE(t.engine->post(LinkRequest::stop()));
             ASSERT_TRUE(t.settled());
         },
         false, RequestOutcome::Abandoned, QStringLiteral("기기번호 [1] 현재화면 읽기")},
    };
    for (const OutcomeCase& c : cases) {
        ASSERT_TRUE(waitFor([&] { return idle(); }, kWait)) << c.what;
        QWidget window;
        window.setWindowTitle(QStringLiteral("창 %1").arg(QString::fromUtf8(c.what)));
        window.show();
        boxes.clear();
        status.clear();
        ended.clear();
        c.act(*this, &window);
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        // Told after the handling under way is over.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QList<std::pair<RequestOutcome, QString>> subject;
        for (const auto& e : ended)
            if (e.second.contains(c.said))
                subject.append(e);
        ASSERT_EQ(subject.size(), 1) << c.what;
        EXPECT_EQ(subject.front().first, c.outcome) << c.what;
        if (c.fromWindow) {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes.front().title, window.windowTitle()) << c.what;
            EXPECT_TRUE(boxes.front().text.contains(c.said)) << c.what << ": " << boxes.front().text.toStdString();
            EXPECT_FALSE(status.contains(subject.front().second)) << c.what;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.what;
            EXPECT_TRUE(status.contains(subject.front().second)) << c.what;
        }
    }
    MessageBoxes::setHandler({});
}

} // namespace
