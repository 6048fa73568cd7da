// The store holds only what the controller said, with the program's own
// timings against the simulator paced at 9600 baud: an entry lives in its
// request (shown over the controller's value, only for its device, until the
// request ends), each acknowledged frame goes into the store as it is
// acknowledged, the words a range carries beyond the user's entries are the
// controller's when they are sent, and the pattern cache follows the store.

#include "EndedRequests.h"
#include "Frame.h"
#include "MessageBoxes.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>
#include <QTimer>

using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;
constexpr int kPattern = 1;

class StoreEntries : public SimLinkFixture {
protected:
    // Device 1 (and more): pattern 1 with three segments, item k of segment
    // s holding s * 100 + k, pattern item k holding k; text row 12 "OLD".
    void start(const QList<int>& numbers = {1})
    {
        startPacedLink(numbers, programTimings(600));
        for (int n : numbers) {
            SimDevice& d = *sim->device(n);
            d.setPatternItem(kPattern, 1, 3);
            for (int k = 2; k <= ParameterStore::PatternItems; ++k)
                d.setPatternItem(kPattern, k, quint16(k));
            for (int s = 1; s <= 3; ++s)
                for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
                    d.setSegmentItem(kPattern, s, k, quint16(s * 100 + k));
            d.setText(12, "OLD");
            d.setUserParam(40, 7);
        }
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && !devices.DeviceOnline.contains(false); }, kWait));
        MessageBoxes::setHandler([](const MessageBoxes::Request&) { return MessageBoxes::Reply{}; });
        ended.watch(*engine);
        window.show();
        // The store holds what the controller holds of pattern 1 and its name,
        // as after the pattern editor fetched the patterns.
        readPattern();
        store.setPatternsWhole(true);
        ended.clear();
    }
    void TearDown() override
    {
        MessageBoxes::setHandler({});
        SimLinkFixture::TearDown();
    }
    // Ends the link and forgets the pattern cache, for the next case.
    void restart()
    {
        TearDown();
        ended.clear();
        for (const char* suffix : {"PD", "SD", "TD"})
            QFile::remove(dir.filePath(QStringLiteral("LastPData_1.%1").arg(QLatin1String(suffix))));
    }
    void readPattern()
    {
        LinkRequest read = LinkRequest::of(61);
        read.pattern = kPattern;
        ASSERT_TRUE(engine->post(read, &window));
        ASSERT_TRUE(engine->post(LinkRequest::textRead(12, 12), &window));
        ASSERT_TRUE(settled());
    }
    bool settled()
    {
        return waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; },
                       kWait);
    }
    QString sdShown(int s, int k) const
    {
        return store.shown(StoreGrid::SD, (s - 1) * ParameterStore::SegmentItems + k, kPattern);
    }
    // The pattern cache of a device as saved, one grid.
    Spread cached(int device, const char* suffix, int cols, int rows) const
    {
        Spread grid(cols, rows);
        grid.loadGridFile(dir.filePath(QStringLiteral("LastPData_%1.%2").arg(device).arg(QLatin1String(suffix))));
        return grid;
    }
    QString cachedSd(int s, int k) const
    {
        return cached(1, "SD", ParameterStore::SegmentItems * ParameterStore::Segments, ParameterStore::Patterns)
            .text((s - 1) * ParameterStore::SegmentItems + k, kPattern);
    }
    QString cachedPd(int k) const
    {
        return cached(1, "PD", ParameterStore::PatternItems, ParameterStore::Patterns).text(k, kPattern);
    }
    // Every write of one request is neither taken nor answered until it ends.
    void ignoreWritesUntilTheFirstEnds(int code)
    {
        sim->setIgnoreWrites(true);
        QObject::connect(engine.get(), &LinkEngine::requestOutcome, sim.get(), [this, code](const LinkRequest& r) {
            if (r.code == code)
                sim->setIgnoreWrites(false);
        });
    }

    QWidget window;
    EndedRequests ended;
};

// Two writes of one time-signal range (items 5..7 of segment 1): the first
// gives item 6 := 999 and is given up; the second gives item 7 := 888. The
// second's item 6 is the controller's when it is sent, so the value the user
// was told was not written never reaches the controller.
TEST_F(StoreEntries, ARangeWrittenAfterAnotherEndedUnwrittenCarriesTheControllersWords)
{
    start();
    LinkRequest first = LinkRequest::segmentItemsWrite(kPattern, 1, 5, 7);
    first.give(StoreGrid::SD, 6, kPattern, QStringLiteral("999"));
    LinkRequest second = LinkRequest::segmentItemsWrite(kPattern, 1, 5, 7);
    second.give(StoreGrid::SD, 7, kPattern, QStringLiteral("888"));
    ignoreWritesUntilTheFirstEnds(202);
    sim->clearReceivedFrames();
    ASSERT_TRUE(engine->post(first, &window));
    ASSERT_TRUE(engine->post(second, &window));
    // Both entries are shown while they wait, the latest of each cell.
    EXPECT_EQ(sdShown(1, 6), QStringLiteral("999"));
    EXPECT_EQ(sdShown(1, 7), QStringLiteral("888"));
    ASSERT_TRUE(waitFor([&] { return ended.of(202).size() == 2; }, kWait));
    ASSERT_TRUE(settled());
    EXPECT_EQ(ended.of(202), (QList<RequestOutcome>{RequestOutcome::GivenUp, RequestOutcome::Written}));
    const SimDevice& d = *sim->device(1);
    EXPECT_EQ(d.segmentItem(kPattern, 1, 6), 106);
    EXPECT_EQ(d.segmentItem(kPattern, 1, 7), 888);
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WSD(1, kPattern, 1, 6, Frame::wordsToBytes({106}))));
    EXPECT_EQ(sdShown(1, 6), QStringLiteral("106"));
    EXPECT_EQ(sdShown(1, 7), QStringLiteral("888"));
    EXPECT_EQ(cachedSd(1, 6), QStringLiteral("106"));
    EXPECT_EQ(cachedSd(1, 7), QStringLiteral("888"));
}

// Two pattern items entered; the first is written and read back, then the
// controller stops answering (or the port is closed): the second is not
// written, and the store, what is shown and the cache hold the controller's value.
TEST_F(StoreEntries, AReadBackOfOneCellLeavesAnotherUnwrittenEntryOutOfTheStore)
{
    for (const bool closePort : {false, true}) {
        SCOPED_TRACE(closePort ? "port closed" : "controller silent");
        start();
        auto c = QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [&](const QByteArray& f) {
            if (f == Frame::RPD(1, kPattern, 7)) {
                if (closePort)
                    QTimer::singleShot(0, [&] {
                        engine->portClosing();
                        port.setPortOpen(false);
                        engine->portClosed();
                    });
                else
                    sim->setSilent(1, true);
            }
        });
        ASSERT_TRUE(engine->post(LinkRequest::patternItemWrite(kPattern, 7, 70), &window));
        ASSERT_TRUE(engine->post(LinkRequest::patternItemWrite(kPattern, 8, 80), &window));
        EXPECT_EQ(store.shown(StoreGrid::PD, 8, kPattern), QStringLiteral("80"));
        ASSERT_TRUE(waitFor([&] { return ended.of(201).size() == 2; }, kWait));
        QObject::disconnect(c);
        EXPECT_EQ(ended.of(201).first(), RequestOutcome::Written);
        EXPECT_NE(ended.of(201).last(), RequestOutcome::Written);
        EXPECT_EQ(sim->device(1)->patternItem(kPattern, 8), 8);
        EXPECT_EQ(store.sprdPD.text(8, kPattern), QStringLiteral("8"));
        EXPECT_EQ(store.shown(StoreGrid::PD, 8, kPattern), QStringLiteral("8"));
        EXPECT_EQ(store.shown(StoreGrid::PD, 7, kPattern), QStringLiteral("70"));
        EXPECT_TRUE(waitFor([&] { return cachedPd(7) == QStringLiteral("70"); }, kWait));
        EXPECT_EQ(cachedPd(8), QStringLiteral("8"));
        restart();
    }
}

// Multi mode: a pattern item, a text row and a user parameter entered for
// device 1; device 2 is chosen before the controller gives them up. Device
// 2 never shows them; back on device 1, every cell shows the controller's
// value, and device 1's pattern cache is not saved from the emptied store.
TEST_F(StoreEntries, EntriesShowOnlyOverTheirDeviceAndASwitchAndBackKeepsTheCache)
{
    start({1, 2});
    ASSERT_TRUE(common->SaveLastPData());
    const QByteArray cacheBefore = testsupport::readFile(dir.filePath(QStringLiteral("LastPData_1.PD")));
    ASSERT_FALSE(cacheBefore.isEmpty());
    store.sprdUP.setText(1, 40, QStringLiteral("7"));
    sim->setIgnoreWrites(true);
    ASSERT_TRUE(engine->post(LinkRequest::patternItemWrite(kPattern, 5, 55), &window));
    ASSERT_TRUE(engine->post(LinkRequest::nameWrite(12, QStringLiteral("ENTRY-D1")), &window));
    ASSERT_TRUE(engine->post(LinkRequest::userWrite(40, 44), &window));
    EXPECT_EQ(store.shown(StoreGrid::PD, 5, kPattern), QStringLiteral("55"));
    EXPECT_EQ(store.shown(StoreGrid::TD, 1, 12), QStringLiteral("ENTRY-D1"));
    EXPECT_EQ(store.shown(StoreGrid::UP, 1, 40), QStringLiteral("44"));
    engine->setCurrentDevice(2);
    EXPECT_NE(store.shown(StoreGrid::PD, 5, kPattern), QStringLiteral("55"));
    EXPECT_NE(store.shown(StoreGrid::TD, 1, 12), QStringLiteral("ENTRY-D1"));
    EXPECT_NE(store.shown(StoreGrid::UP, 1, 40), QStringLiteral("44"));
    engine->setCurrentDevice(1);
    ASSERT_TRUE(waitFor([&] { return ended.of(201).size() + ended.of(103).size() + ended.of(102).size() == 3; },
                        kWait));
    sim->setIgnoreWrites(false);
    ASSERT_TRUE(settled());
    for (int code : {201, 103, 102})
        EXPECT_EQ(ended.of(code), QList<RequestOutcome>{RequestOutcome::GivenUp}) << code;
    EXPECT_NE(store.shown(StoreGrid::PD, 5, kPattern), QStringLiteral("55"));
    EXPECT_NE(store.shown(StoreGrid::TD, 1, 12), QStringLiteral("ENTRY-D1"));
    EXPECT_EQ(store.shown(StoreGrid::UP, 1, 40), QStringLiteral("7"));
    EXPECT_EQ(testsupport::readFile(dir.filePath(QStringLiteral("LastPData_1.PD"))), cacheBefore);
    EXPECT_EQ(sim->device(1)->patternItem(kPattern, 5), 5);
    EXPECT_EQ(sim->device(1)->text(12).left(4), QByteArray("OLD\0", 4));
}

// The store and the pattern cache equal the controller after every ending:
// a write whose acknowledgement is lost (the controller took it), a whole
// pattern read landing while an entry waits, a range acknowledged in part.
TEST_F(StoreEntries, StoreAndCacheEqualTheControllerAfterEveryEnding)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an acknowledgement lost",
         [this] {
             auto c = std::make_shared<QMetaObject::Connection>();
             *c = QObject::connect(this->sim.get(), &Qz415Simulator::frameReceived, [this](const QByteArray& f) {
                 if (f.mid(4, 3) == "WPD")
                     this->sim->replaceNextReply(QByteArray("\x15"));
             });
             ASSERT_TRUE(this->engine->post(LinkRequest::patternItemWrite(kPattern, 9, 11), &this->window));
             ASSERT_TRUE(waitFor([&] { return !this->ended.of(201).isEmpty(); }, kWait));
             QObject::disconnect(*c);
             EXPECT_EQ(this->ended.of(201), QList<RequestOutcome>{RequestOutcome::GivenUp});
         },
         [this] {
             EXPECT_EQ(this->sim->device(1)->patternItem(kPattern, 9), 11);
             EXPECT_EQ(this->store.sprdPD.text(9, kPattern), QStringLiteral("11"));
             EXPECT_TRUE(waitFor([&] { return this->cachedPd(9) == QStringLiteral("11"); }, kWait));
         }},
        {"a whole pattern read while an entry waits",
         [this] {
             LinkRequest read = LinkRequest::of(61);
             read.pattern = kPattern;
             ASSERT_TRUE(this->engine->post(read, &this->window));
             ASSERT_TRUE(this->engine->post(LinkRequest::patternItemWrite(kPattern, 9, 11), &this->window));
             EXPECT_EQ(this->store.shown(StoreGrid::PD, 9, kPattern), QStringLiteral("11"));
         },
         [this] {
             EXPECT_EQ(this->sim->device(1)->patternItem(kPattern, 9), 11);
             EXPECT_EQ(this->store.sprdPD.text(9, kPattern), QStringLiteral("11"));
             EXPECT_TRUE(waitFor([&] { return this->cachedPd(9) == QStringLiteral("11"); }, kWait));
         }},
        {"a range acknowledged in part",
         [this] {
             int acknowledged = 0;
             auto c = std::make_shared<QMetaObject::Connection>();
             *c = QObject::connect(this->sim.get(), &Qz415Simulator::frameReceived, [this, acknowledged](const QByteArray& f) mutable {
                 if (f.mid(4, 3) == "WSD" && ++acknowledged == 3)
                     this->sim->setSilent(1, true);
             });
             LinkRequest r = LinkRequest::segmentItemsWrite(kPattern, 2, 1, 3);
             for (int k = 1; k <= 3; ++k)
                 r.give(StoreGrid::SD, ParameterStore::SegmentItems + k, kPattern, QString::number(1000 + k));
             ASSERT_TRUE(this->engine->post(r, &this->window));
             ASSERT_TRUE(waitFor([&] { return !this->ended.of(202).isEmpty(); }, kWait));
             QObject::disconnect(*c);
             this->sim->setSilent(1, false);
             EXPECT_EQ(this->ended.of(202), QList<RequestOutcome>{RequestOutcome::GivenUp});
         },
         [this] {
             const SimDevice& d = *this->sim->device(1);
             EXPECT_EQ(d.segmentItem(kPattern, 2, 1), 1001);
             EXPECT_EQ(d.segmentItem(kPattern, 2, 2), 1002);
             EXPECT_EQ(d.segmentItem(kPattern, 2, 3), 203);
             for (int k = 1; k <= 3; ++k) {
                 const QString held = QString::number(d.segmentItem(kPattern, 2, k));
                 EXPECT_EQ(this->sdShown(2, k), held) << k;
                 EXPECT_TRUE(waitFor([&] { return this->cachedSd(2, k) == held; }, kWait)) << k;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.act();
        ASSERT_TRUE(settled());
        c.check();
        restart();
    }
}

// The device list made again while two entries on one name wait: the one
// under way is cancelled and told, the other keeps its device and goes out;
// the store, what is shown and the cache hold what the controller holds.
TEST_F(StoreEntries, ADeviceListMadeAgainWithTwoEntriesWaitingKeepsTheControllersName)
{
    start();
    sim->setIgnoreWrites(true);
    ASSERT_TRUE(engine->post(LinkRequest::nameWrite(12, QStringLiteral("NEW-A")), &window));
    ASSERT_TRUE(engine->post(LinkRequest::nameWrite(12, QStringLiteral("NEW-B")), &window));
    EXPECT_EQ(store.shown(StoreGrid::TD, 1, 12), QStringLiteral("NEW-B"));
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 103; }, kWait));
    setDevices({1});
    engine->deviceListChanged({1});
    sim->setIgnoreWrites(false);
    ASSERT_TRUE(waitFor([&] { return ended.of(103).size() == 2; }, kWait));
    ASSERT_TRUE(settled());
    EXPECT_EQ(ended.of(103), (QList<RequestOutcome>{RequestOutcome::Cancelled, RequestOutcome::Written}));
    const QString held = QString::fromLatin1(sim->device(1)->text(12)).section(QChar(0), 0, 0);
    EXPECT_EQ(held, QStringLiteral("NEW-B"));
    EXPECT_EQ(store.sprdTD.text(1, 12), held);
    EXPECT_EQ(store.shown(StoreGrid::TD, 1, 12), held);
    EXPECT_TRUE(waitFor([&] { return cached(1, "TD", 1, ParameterStore::Texts).text(1, 12) == held; }, kWait));
}

} // namespace
