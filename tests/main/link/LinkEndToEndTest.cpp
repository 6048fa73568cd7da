// The engine and QSerialPort on one side of a pseudo-terminal, the controller
// simulator on the other; the bytes on the wire are compared with the frames.

#include "DeviceList.h"
#include "Frame.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "Qz415Simulator.h"
#include "Replies.h"
#include "SerialControl.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"

#include "Cp949.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

using testsupport::waitFor;

namespace {

constexpr int kWait = 30000;
// For time-outs whose frames are compared one by one: a reply the loaded
// machine delivers late must not count as one more time-out.
constexpr int kComparedTimeoutMs = 1500;

class EndToEnd : public SimLinkFixture {
protected:
    void startEngine(const QList<int>& numbers, const QString& portPath, bool frameSum = false,
                     int replyTimeoutMs = kLongReplyMs)
    {
        setDevices(numbers);
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, history, fastTimings(replyTimeoutMs));
        openPort(portPath, frameSum);
    }
    const QList<QByteArray>& frames() const { return sim->receivedFrames(); }
    int count(const QByteArray& frame) const { return int(frames().count(frame)); }
    // The user password 4711 in user parameters 253..256 of a controller.
    static void setPassword(SimDevice& dev)
    {
        const QByteArray password("4711");
        for (int k = 0; k < 4; ++k)
            dev.setUserParam(253 + k, quint16(password[k]));
    }
    // The controller's reply to the read of all user parameters.
    static QByteArray userParamReply(const SimDevice& dev, bool sum)
    {
        QList<int> words;
        for (int n = 1; n <= 392; ++n)
            words << dev.userParam(n);
        return replies::rup(1, words, sum);
    }
    // Whether the trace shows these bytes in a row (its lines joined).
    bool traceShows(const QByteArray& bytes) const
    {
        QStringList shown;
        const QString trace = QString::fromLatin1(testsupport::readFile(QDir(dir.path()).filePath("CommData.Mon")));
        for (const QString& line : trace.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            shown += line.mid(20).split(u',', Qt::SkipEmptyParts);
        QStringList tokens;
        for (const char c : bytes)
            tokens << QStringLiteral("%1").arg(int(quint8(c)), 2, 10, QLatin1Char('0'));
        for (qsizetype k = 0; k + tokens.size() <= shown.size(); ++k)
            if (shown.mid(k, tokens.size()) == tokens)
                return true;
        return false;
    }
    bool storeMatches(int index, int device) const
    {
        const SimDevice* d = sim->device(device);
        for (int n = 1; n <= 17; ++n)
            if (store.sprdRRP.text(index + 1, n) != QString::number(d->runParam(n)))
                return false;
        for (int r = 1; r <= 12; ++r)
            if (store.sprdRCV.text(index + 1, r) != QString::number(d->currentValue(r)))
                return false;
        return true;
    }
};

TEST_F(EndToEnd, OneDeviceAnswering)
{
    startSim({});
    startEngine({1}, sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1)) >= 3; }, kWait));
    const QList<QByteArray> expected = {Frame::WHO(1), Frame::RRP(1, 0), Frame::RCV(1), Frame::RRP(1, 0),
                                        Frame::RCV(1), Frame::RRP(1, 0), Frame::RCV(1)};
    EXPECT_EQ(frames().mid(0, 7), expected);
    EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("양호"));
    EXPECT_EQ(engine->CurrentDevice, 1);
    EXPECT_TRUE(storeMatches(0, 1));

    engine->SettingsFormOpen = true;
    sim->clearReceivedFrames();
    ASSERT_TRUE(waitFor([&] { return count(Frame::RUP(1, 0)) >= 2; }, kWait));
    const QList<QByteArray> seen = frames();
    const int first = int(seen.indexOf(Frame::RRP(1, 0)));
    ASSERT_GE(first, 0);
    const QList<QByteArray> cycle = {Frame::RRP(1, 0), Frame::RCV(1), Frame::RUP(1, 0)};
    EXPECT_EQ(seen.mid(first, 3), cycle);
    for (int n = 1; n <= 392; ++n)
        ASSERT_EQ(store.sprdUP.text(1, n), QString::number(sim->device(1)->userParam(n))) << n;
}

TEST_F(EndToEnd, OfDevicesOneTwoThreeOnlyTwoAnswers)
{
    SimOptions o;
    o.devices = {2};
    startSim(o);
    startEngine({1, 2, 3}, sim->linkPath(), false, kComparedTimeoutMs);
    ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(2)) >= 3; }, kWait));
    const QList<QByteArray> expected = {Frame::WHO(1), Frame::WHO(1), Frame::WHO(1), Frame::WHO(2),
                                        Frame::WHO(3), Frame::WHO(3), Frame::WHO(3), Frame::RUP(2, 0)};
    EXPECT_EQ(frames().mid(0, 8), expected);
    for (const QByteArray& f : frames().mid(8))
        EXPECT_EQ(f.mid(1, 3), QByteArray("002")) << f.toHex().constData();
    EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("불량"));
    EXPECT_EQ(store.sprdStatus.text(2, 2), QStringLiteral("양호"));
    EXPECT_EQ(store.sprdStatus.text(2, 3), QStringLiteral("불량"));
    EXPECT_EQ(engine->CurrentDevice, 2);
    EXPECT_TRUE(storeMatches(1, 2));
}

TEST_F(EndToEnd, RepliesInThreeChunksAreTakenWithoutAResend)
{
    SimOptions o;
    o.split = true;
    o.splitGapMs = 30;
    startSim(o);
    startEngine({1}, sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1)) >= 4; }, kWait));
    const QList<QByteArray> expected = {Frame::WHO(1), Frame::RRP(1, 0), Frame::RCV(1), Frame::RRP(1, 0),
                                        Frame::RCV(1), Frame::RRP(1, 0), Frame::RCV(1)};
    EXPECT_EQ(frames().mid(0, 7), expected);
    EXPECT_TRUE(storeMatches(0, 1));
}

TEST_F(EndToEnd, FrameSumOnBothSides)
{
    SimOptions o;
    o.frameSum = true;
    startSim(o);
    startEngine({1}, sim->linkPath(), true);
    ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1, true)) >= 2; }, kWait));
    const QList<QByteArray> expected = {Frame::WHO(1, true), Frame::RRP(1, 0, true), Frame::RCV(1, true),
                                        Frame::RRP(1, 0, true), Frame::RCV(1, true)};
    EXPECT_EQ(frames().mid(0, 5), expected);
    EXPECT_EQ(frames().first(), testsupport::hex("02 30 30 31 57 48 4F 03 0D 0A 01 9B"));
    EXPECT_TRUE(storeMatches(0, 1));
}

// Each fault of the simulator: polling goes on and the store holds the device's values.
TEST_F(EndToEnd, FaultsKeepThePollingGoingWithNothingWrongInTheStore)
{
    struct Case {
        const char* fault;
        bool sum;
    } cases[] = {{"drop=3", false},     {"ng=3", false},     {"wrongcmd=3", false}, {"badsum=3", true},
                 {"badsum=4", false},   {"noise", false},    {"split", false},      {"wrongaddr=3", false}};
    for (const auto& c : cases) {
        SimOptions o;
        o.frameSum = c.sum;
        QString error;
        ASSERT_TRUE(applyFaultOption(QString::fromLatin1(c.fault), o, &error)) << error.toStdString();
        startSim(o);
        SimDevice* d = sim->device(1);
        d->setRunParam(12, 13500);
        d->setCurrentValue(2, 12345);
        d->setCurrentValue(7, 5);
        startEngine({1}, sim->linkPath(), c.sum, kShortReplyMs);
        ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1, c.sum)) >= 12; }, kWait)) << c.fault;
        ASSERT_TRUE(waitFor([&] { return storeMatches(0, 1); }, kWait)) << c.fault;
        EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("양호")) << c.fault;
        // No history line: no value of the device ever changed.
        EXPECT_FALSE(QFile::exists(HistoryWriter::filePath(dir.path(), 1))) << c.fault;
        const int before = count(Frame::RCV(1, c.sum));
        ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1, c.sum)) >= before + 3; }, kWait)) << c.fault;
        port.setPortOpen(false);
        engine.reset();
        sim->stop();
    }
}

// A reply carrying another controller's address is no answer: the request is
// sent again, and a controller that only ever answers so is not linked.
TEST_F(EndToEnd, RepliesFromAnotherAddressAreResentAndNeverStored)
{
    {
        SimOptions o;
        o.wrongAddrEvery = 2; // the 2nd, 4th, ... reply comes from 002
        startSim(o);
        startEngine({1}, sim->linkPath());
        ASSERT_TRUE(waitFor([&] { return frames().size() >= 9; }, kWait));
        const QList<QByteArray> expected = {Frame::WHO(1),    Frame::RRP(1, 0), Frame::RRP(1, 0),
                                            Frame::RCV(1),    Frame::RCV(1),    Frame::RRP(1, 0),
                                            Frame::RRP(1, 0), Frame::RCV(1),    Frame::RCV(1)};
        EXPECT_EQ(frames().mid(0, 9), expected);
        EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("양호"));
        EXPECT_TRUE(storeMatches(0, 1));
        port.setPortOpen(false);
        engine.reset();
        sim->stop();
    }
    SimOptions o;
    o.wrongAddrEvery = 1;
    startSim(o);
    startEngine({1}, sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return frames().size() >= 4; }, kWait));
    EXPECT_EQ(frames().mid(0, 4), QList<QByteArray>(4, Frame::WHO(1)));
    EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("불량"));
    EXPECT_FALSE(devices.DeviceOnline[0]);
    for (int n = 1; n <= 17; ++n)
        EXPECT_TRUE(store.sprdRRP.text(1, n).isEmpty()) << n;
}

TEST_F(EndToEnd, HistoryOfARunStartAndASensorBreak)
{
    startSim({});
    SimDevice* d = sim->device(1);
    d->setRunParam(1, 0);
    d->setCurrentValue(13, 0); // program run
    startEngine({1}, sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return count(Frame::RCV(1)) >= 2 && count(Frame::RRP(1, 0)) >= 2; }, kWait));
    d->setRunParam(1, 1);
    d->setCurrentValue(2, 65535);
    const QString file = HistoryWriter::filePath(dir.path(), 1);
    ASSERT_TRUE(waitFor([&] { return Cp949::decode(testsupport::readFile(file)).count(QLatin1Char('\n')) >= 2; },
                        kWait));
    const QStringList lines = Cp949::decode(testsupport::readFile(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList messages;
    for (const QString& l : lines)
        messages << l.section(QLatin1Char('\t'), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("프로그램운전 시작")));
    EXPECT_TRUE(messages.contains(QStringLiteral("온도단선 ON")));
    EXPECT_TRUE(lines.first().contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"))));
}

// A pseudo-terminal whose far side answers with the simulator's replies, but
// keeps silent for the first sends of a command; a test may change the replies.
class SilentFirst : public QObject {
public:
    SilentFirst(const QByteArray& cmd, int silences, const SimOptions& options = {})
        : m_cmd(cmd), m_left(silences), m_sim(options)
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(m_fd);
        unlockpt(m_fd);
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_slave = QString::fromLocal8Bit(ptsname(m_fd));
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readable(); });
    }
    ~SilentFirst() override { ::close(m_fd); }
    QString slave() const { return m_slave; }
    Qz415Simulator& sim() { return m_sim; }
    QList<QByteArray> frames;
    // Changes a reply on its way (a byte damaged on the line); given the request it answers.
    std::function<void(const QByteArray& request, QByteArray& reply)> change;
    // Where a reply is cut into pieces that go splitGapMs apart (a reply split on the line); given the request.
    std::function<QList<qsizetype>(const QByteArray& request)> cuts;
    int splitGapMs = 40;

private:
    void readable()
    {
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0)
            m_in.append(buf, int(n));
        for (;;) {
            const int s = int(m_in.indexOf(Frame::STX));
            if (s < 0) {
                m_in.clear();
                return;
            }
            m_in.remove(0, s);
            const int len = Qz415Simulator::requestLength(m_in);
            if (len < 0) {
                m_in.remove(0, 1);
                continue;
            }
            if (len == 0 || m_in.size() < len)
                return;
            const QByteArray frame = m_in.left(len);
            m_in.remove(0, len);
            frames.append(frame);
            if (frame.mid(4, 3) == m_cmd && m_left > 0) {
                --m_left;
                continue;
            }
            QByteArray reply = m_sim.replyFor(frame);
            if (change)
                change(frame, reply);
            QList<qsizetype> ends = cuts ? cuts(frame) : QList<qsizetype>{};
            ends << reply.size();
            qsizetype from = 0;
            int piece = 0;
            for (const qsizetype cut : std::as_const(ends)) {
                const QByteArray bytes = reply.mid(from, qMax<qsizetype>(0, cut - from));
                from = qMax(from, cut);
                if (piece++ == 0)
                    ::write(m_fd, bytes.constData(), size_t(bytes.size()));
                else
                    QTimer::singleShot(piece * splitGapMs, this,
                                       [this, bytes] { ::write(m_fd, bytes.constData(), size_t(bytes.size())); });
            }
        }
    }

    QByteArray m_cmd;
    int m_left;
    int m_fd = -1;
    QString m_slave;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_in;
    Qz415Simulator m_sim;
};

TEST_F(EndToEnd, TwoSilencesThenAReply)
{
    SilentFirst line("RRP", 2);
    startEngine({1}, line.slave(), false, kComparedTimeoutMs);
    ASSERT_TRUE(waitFor([&] { return line.frames.count(Frame::RCV(1)) >= 2; }, kWait));
    const QList<QByteArray> expected = {Frame::WHO(1), Frame::RRP(1, 0), Frame::RRP(1, 0), Frame::RRP(1, 0),
                                        Frame::RCV(1), Frame::RRP(1, 0), Frame::RCV(1)};
    EXPECT_EQ(line.frames.mid(0, 7), expected);
    EXPECT_EQ(engine->RetryCount, 0);
    EXPECT_TRUE(devices.DeviceOnline[0]);
    EXPECT_EQ(store.sprdStatus.text(2, 1), QStringLiteral("양호"));
}

// The controller sends the head of a full user-parameter reply, then pauses past the reply time-out: the
// time-out ends what the buffer holds, and the rest, the password words among it, arrives without its head.
// The trace shows neither the password's words as they go over the wire nor the frame's sum.
TEST_F(EndToEnd, AReplyCutByATimeOutLeavesNoPasswordInTheTrace)
{
    SimOptions o;
    o.frameSum = true;
    o.pauseAfter = 300;
    o.pauseMs = 3 * kShortReplyMs;
    startSim(o);
    SimDevice& dev = *sim->device(1);
    setPassword(dev);
    startEngine({1}, sim->linkPath(), true, kShortReplyMs);
    engine->protocol().WriteLogOn = true;
    ASSERT_TRUE(waitFor([&] { return devices.DeviceOnline[0]; }, kWait));
    engine->SettingsFormOpen = true;
    // The cut reply's rest came before the reply to the resend, which then fills the store.
    ASSERT_TRUE(waitFor([&] { return count(Frame::RUP(1, 0, true)) >= 2 && store.sprdUP.text(1, 256) == "49"; }, kWait));

    const QByteArray reply = userParamReply(dev, true);
    ASSERT_TRUE(traceShows(reply.left(40))); // the reply's head is traced
    EXPECT_FALSE(traceShows(reply.mid(16 + 2 * 252, 6))) << "the password's words 4, 7, 1";
    EXPECT_FALSE(traceShows(reply.right(5))) << "ETX CR LF and the sum";
}

// The first two full user-parameter replies come with their item number damaged on the line ("0p00", "_000"
// for "0000"), with the frame sum on and off: the trace shows neither the password's words nor a reply's sum.
TEST_F(EndToEnd, AReplyWithADamagedNumberLeavesNoPasswordInTheTrace)
{
    const struct {
        bool sum;
        int at; // from 0
        char value;
    } cases[] = {{false, 12, 'p'}, {true, 12, 'p'}, {false, 11, '_'}, {true, 11, '_'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sum " << c.sum << ", byte " << c.at + 1 << " " << c.value);
        SimOptions o;
        o.frameSum = c.sum;
        SilentFirst line("RUP", 0, o);
        SimDevice& dev = *line.sim().device(1);
        setPassword(dev);
        int damaged = 0;
        line.change = [&](const QByteArray& request, QByteArray& reply) {
            if (c.sum)
                reply = Frame::withSum(reply);
            if (request.mid(4, 3) == "RUP" && damaged < 2) {
                reply[c.at] = c.value;
                ++damaged;
            }
        };
        QFile::remove(QDir(dir.path()).filePath(QStringLiteral("CommData.Mon")));
        store.sprdUP.setText(1, 256, QString());
        startEngine({1}, line.slave(), c.sum, kComparedTimeoutMs);
        engine->protocol().WriteLogOn = true;
        ASSERT_TRUE(waitFor([&] { return devices.DeviceOnline[0]; }, kWait));
        engine->SettingsFormOpen = true;
        // Two damaged replies, then a good one that fills the store.
        ASSERT_TRUE(waitFor([&] { return line.frames.count(Frame::RUP(1, 0)) >= 3 && store.sprdUP.text(1, 256) == "49"; },
                            kWait));
        port.setPortOpen(false);
        engine.reset();

        const QByteArray reply = userParamReply(dev, c.sum);
        ASSERT_TRUE(traceShows(reply.left(11))) << "the replies' heads are traced";
        EXPECT_FALSE(traceShows(reply.mid(16 + 2 * 252, 6))) << "the password's words 4, 7, 1";
        if (c.sum) {
            EXPECT_FALSE(traceShows(reply.right(5))) << "ETX CR LF and the sum";
        }
    }
}

// Replies that may carry the password, spoilt on the line in the shapes a line gives: bytes lost or inserted
// before the password at several offsets, ",NG," in place of ",OK,", a reply that comes late (while the run
// parameters are awaited, ",OK," or ",NG,"), a reply split into pieces, bytes lost on one side of the password
// and as many gained on the other (so the length is right); with the frame sum on and off. Through the engine
// with the trace on, the trace never shows a password digit (nor a word beside it with one), nor the sum of a
// frame that carries the password; the replies of kinds that hold no secret are shown in the clear, and so,
// with the sum on, are the intact user-parameter replies but their password words.
TEST_F(EndToEnd, NoReplyShapeLeavesThePasswordInTheTrace)
{
    const QByteArray inserted("\x01\x02\x30\x30\x31\x01\x01\x01\x01\x01", 10);
    const struct {
        const char* name;
        std::function<void(QByteArray&)> spoil; // the reply to the read of all user parameters
        bool late;                              // it comes, whole, before a reply of the run parameters
        QList<qsizetype> cuts;                  // it comes in pieces
    } cases[] = {
        {"lost 10 at 20", [](QByteArray& r) { r.remove(20, 10); }, false, {}},
        {"lost 10 at 300", [](QByteArray& r) { r.remove(300, 10); }, false, {}},
        {"lost 10 at 510", [](QByteArray& r) { r.remove(510, 10); }, false, {}},
        {"gained 10 at 20", [&](QByteArray& r) { r.insert(20, inserted); }, false, {}},
        {"gained 10 at 515", [&](QByteArray& r) { r.insert(515, inserted); }, false, {}},
        {"lost 2 at 100", [](QByteArray& r) { r.remove(100, 2); }, false, {}},
        {"gained 3 at 400", [&](QByteArray& r) { r.insert(400, inserted.left(3)); }, false, {}},
        {"lost 1 at 519", [](QByteArray& r) { r.remove(519, 1); }, false, {}},
        {"NG", [](QByteArray& r) { r.replace(7, 4, ",NG,"); }, false, {}},
        {"late", [](QByteArray&) {}, true, {}},
        {"late NG", [](QByteArray& r) { r.replace(7, 4, ",NG,"); }, true, {}},
        {"split", [](QByteArray&) {}, false, {9, 100, 522, 525}},
        {"lost 10 at 300, split", [](QByteArray& r) { r.remove(300, 10); }, false, {400, 700}},
        // As long as the reply should be: bytes lost before the password and as many gained after it, or the
        // reverse, so the password words stand k bytes off their places.
        {"lost 1 at 100, gained 1 at 530", [&](QByteArray& r) { r.remove(100, 1); r.insert(529, inserted.left(1)); }, false, {}},
        {"lost 2 at 100, gained 2 at 530", [&](QByteArray& r) { r.remove(100, 2); r.insert(528, inserted.left(2)); }, false, {}},
        {"lost 3 at 510, gained 3 at 540", [&](QByteArray& r) { r.remove(510, 3); r.insert(537, inserted.left(3)); }, false, {}},
        {"lost 7 at 300, gained 7 at 600", [&](QByteArray& r) { r.remove(300, 7); r.insert(593, inserted.left(7)); }, false, {}},
        {"gained 1 at 100, lost 1 at 530", [&](QByteArray& r) { r.insert(100, inserted.left(1)); r.remove(531, 1); }, false, {}},
        {"gained 2 at 515, lost 2 at 530", [&](QByteArray& r) { r.insert(515, inserted.left(2)); r.remove(532, 2); }, false, {}},
        {"gained 4 at 20, lost 4 at 600", [&](QByteArray& r) { r.insert(20, inserted.left(4)); r.remove(604, 4); }, false, {}},
        {"gained 10 at 300, lost 10 at 700", [&](QByteArray& r) { r.insert(300, inserted); r.remove(710, 10); }, false, {}},
    };
    for (const bool sum : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", sum " << sum);
            SimOptions o;
            o.frameSum = sum;
            o.processIntervalMs = 0;
            SilentFirst line("RUP", 0, o);
            SimDevice& dev = *line.sim().device(1);
            setPassword(dev);
            dev.setUserParam(252, 0x0B0B); // words beside the password that no other word holds
            dev.setUserParam(257, 0x0C0C);
            const QByteArray good = userParamReply(dev, sum);
            QList<QByteArray> withPassword{good}; // every reply put on the line that carries the password
            int spoilt = 0;
            bool reading = false;
            bool cutThis = false;
            line.change = [&](const QByteArray& request, QByteArray& reply) {
                if (sum)
                    reply = Frame::withSum(reply);
                const QByteArray cmd = request.mid(4, 3);
                reading = reading || cmd == "RUP";
                if (spoilt >= 2 || !reading || cmd != (c.late ? "RRP" : "RUP"))
                    return;
                QByteArray bad = good;
                c.spoil(bad);
                withPassword << bad;
                reply = c.late ? bad + reply : bad;
                cutThis = !c.late;
                ++spoilt;
            };
            line.cuts = [&](const QByteArray&) { return std::exchange(cutThis, false) ? c.cuts : QList<qsizetype>{}; };
            QFile::remove(QDir(dir.path()).filePath(QStringLiteral("CommData.Mon")));
            store.sprdUP.setText(1, 256, QString());
            startEngine({1}, line.slave(), sum, kShortReplyMs);
            engine->protocol().WriteLogOn = true;
            ASSERT_TRUE(waitFor([&] { return devices.DeviceOnline[0]; }, kWait));
            engine->SettingsFormOpen = true;
            // The spoilt replies, then good ones that fill the store.
            ASSERT_TRUE(waitFor([&] { return spoilt >= 2 && line.frames.count(Frame::RUP(1, 0)) >= 6 &&
                                             store.sprdUP.text(1, 256) == "49"; },
                                kWait));
            port.setPortOpen(false);
            engine.reset();

            // The password's digits, with the bytes beside them.
            const QByteArray around = good.mid(16 + 2 * 251, 12);
            for (qsizetype k = 0; k + 3 <= around.size(); ++k) {
                const QByteArray run = around.mid(k, 3);
                if (run.contains('4') || run.contains('7') || run.contains('1')) {
                    EXPECT_FALSE(traceShows(run)) << "bytes " << k << " to " << k + 2 << " around the password";
                }
            }
            if (sum) {
                for (const QByteArray& r : withPassword)
                    EXPECT_FALSE(traceShows(r.right(3))) << "the sum of a frame with the password";
            }
            // Shown in the clear: the run parameters' replies, and with the sum a good user-parameter reply but its
            // password; without it, where nothing proves a reply intact, only the reply's head.
            const QByteArray runParams = line.sim().replyFor(Frame::RRP(1, 0));
            EXPECT_TRUE(traceShows(sum ? Frame::withSum(runParams) : runParams));
            EXPECT_TRUE(traceShows(good.left(11)));
            EXPECT_EQ(traceShows(good.left(16 + 2 * 252)), sum);
            EXPECT_EQ(traceShows(good.mid(16 + 2 * 256, good.size() - 16 - 2 * 256 - (sum ? 2 : 0))), sum);
        }
    }
}

TEST(SerialControlOpen, FailuresAreToldApart)
{
    QTemporaryDir d;
    SerialControl a;
    a.setPortName(d.filePath(QStringLiteral("no-such-port")));
    a.setSettings(QStringLiteral("9600,N,8,1"));
    EXPECT_FALSE(a.setPortOpen(true));
    EXPECT_EQ(a.lastErrorNumber(), SerialControl::ErrInvalidPort);
    a.setPortName(QStringLiteral("not a port"));
    EXPECT_FALSE(a.setPortOpen(true));
    EXPECT_EQ(a.lastErrorNumber(), SerialControl::ErrInvalidPort);

    Qz415Simulator sim;
    ASSERT_TRUE(sim.start(d.filePath(QStringLiteral("ttySIM"))));
    a.setPortName(sim.linkPath());
    a.setSettings(QStringLiteral("fast,N,8,1"));
    EXPECT_FALSE(a.setPortOpen(true));
    EXPECT_EQ(a.lastErrorNumber(), SerialControl::ErrSettings);
    a.setSettings(QStringLiteral("115200,N,8,1"));
    ASSERT_TRUE(a.setPortOpen(true)) << a.lastErrorDescription().toStdString();
    EXPECT_FALSE(a.setPortOpen(true));
    EXPECT_EQ(a.lastErrorNumber(), SerialControl::ErrPortOpen);
    SerialControl b;
    b.setPortName(sim.linkPath());
    b.setSettings(QStringLiteral("115200,N,8,1"));
    EXPECT_FALSE(b.setPortOpen(true));
    EXPECT_EQ(b.lastErrorNumber(), SerialControl::ErrPortOpen);
    EXPECT_TRUE(a.setPortOpen(false));
    EXPECT_FALSE(a.PortOpen());

    EXPECT_EQ(SerialControl::devicePathFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialControl::devicePathFor(QStringLiteral("COM16")), QStringLiteral("/dev/ttyS15"));
    EXPECT_EQ(SerialControl::devicePathFor(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(SerialControl::devicePathFor(QStringLiteral("COM0")), QString());
}

} // namespace
