// Request steps and transfer chains end to end: the real engine and
// QSerialPort on one side of a pseudo-terminal, the controller simulator on
// the other; the frames the simulator received are compared with the frames
// each request must send, and the store, the refresh and the waiting window
// with what the request must leave. Faults that the simulator has no option
// for (wrong echoes, a short screen) come through a scripted port whose
// replies are the simulator's, altered.

#include "Cp949.h"
#include "DeviceList.h"
#include "ErrLog.h"
#include "Frame.h"
#include "HeldFolder.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "Qz415Simulator.h"
#include "RequestSteps.h"
#include "Rgb332.h"
#include "ScriptedPort.h"
#include "SerialControl.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "TransferView.h"
#include "WholeFile.h"
#include "mdlQZ415_Common.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using testsupport::readFile;
using testsupport::waitFor;

namespace {

// Timeout in milliseconds for every wait; whole-controller transfers wait five times this.
constexpr int kWait = 60000;

using testsupport::two;

// A waiting window as the steps see it.
class TestView : public QObject, public TransferView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView TransferView)
public:
    // The type string is what transferType() hands the steps; single-part transfers here pass "2"
    // or "3", and the default "0" is left for the other windows.
    explicit TestView(QString name, QString type = QStringLiteral("0")) : m_name(std::move(name)), type(std::move(type))
    {
    }
    QString formName() const override { return m_name; }
    // Keeps the latest text per status line and every text that line ever got, so a test can check
    // the first progress text ("1/311") or count the updates (312 for 311 rows plus the final
    // text).
    void setStatusText(int index, const QString& text) override
    {
        sts[index] = text;
        stsHistory[index].append(text);
    }
    // msg holds only the last message, while messages keeps all of them, so two separate "수신 완료"
    // can be counted.
    void setMessage(const QString& text) override
    {
        msg = text;
        messages.append(text);
    }
    // Only buttons the steps touched are in the map; a button never set is neither on() nor off(),
    // and buttons.count() tells whether it was touched at all.
    void setButtonEnabled(Button b, bool on) override { buttons[b] = on; }
    QString transferType() const override { return type; }
    void showPicture(const QString& path) override { picture = path; }
    // Each percentage is appended, so the last entry is the final progress, e.g. 100 after a
    // screen read.
    void showStepProgress(int percent) override { progress.append(percent); }
    // One entry per ended step, with its request code and whether it completed, e.g. (53, false)
    // after a bad reply.
    void stepEnded(int step, bool completed) override { ended.append({step, completed}); }

    // True only if the button was set and enabled; an untouched button gives false here and in
    // off().
    bool on(Button b) const
    {
        auto it = buttons.find(b);
        return it != buttons.end() && it->second;
    }
    // True only if the button was set and disabled, so an untouched button does not pass as off.
    bool off(Button b) const
    {
        auto it = buttons.find(b);
        return it != buttons.end() && !it->second;
    }

    QString m_name;
    QString type;
    std::map<int, QString> sts;
    std::map<int, QStringList> stsHistory;
    QString msg;
    QStringList messages;
    std::map<int, bool> buttons;
    QString picture;
    QList<int> progress;
    QList<QPair<int, bool>> ended;
};

// The command sits at bytes 4..6 and a four-digit number at bytes 8..11 (compare "WTD,0003"
// below). WHO, RCV and an RRP of item 0000 are the engine's polling and are left out of the
// request frames.
bool isPoll(const QByteArray& f)
{
    const QByteArray cmd = f.mid(4, 3);
    return cmd == "WHO" || cmd == "RCV" || (cmd == "RRP" && f.mid(8, 4) == "0000");
}

// The image lines a transfer moves: user parameters, texts, patterns, segments.
QByteArray transferred(const QByteArray& dump)
{
    // Any other dump line is dropped, so two controllers compare only on what a transfer moves.
    QByteArray out;
    for (const QByteArray& line : dump.split('\n'))
        if (line.startsWith("up ") || line.startsWith("td ") || line.startsWith("pd ") || line.startsWith("sd "))
            out += line + '\n';
    return out;
}

// A controller image with work in it: every pattern some segments, two of
// them all 100, Korean names, values up to 65535.
void fillRich(SimDevice& d)
{
    // Values spread over the word range, e.g. n = 67 gives 67 × 977 = 65459; item 392 is then set
    // to 65535 so the top value is sent too.
    for (int n = 1; n <= 392; ++n)
        d.setUserParam(n, quint16((n * 977) % 65536));
    d.setUserParam(392, 65535);
    for (int t = 1; t <= 311; ++t)
        d.setText(t, Cp949::field(t % 3 ? QStringLiteral("이름 %1").arg(t) : QStringLiteral("TEXT-%1").arg(t)));
    for (int p = 1; p <= 300; ++p) {
        // Patterns 150 and 300 have the full 100 segments; the others have p % 4, i.e. 0 to 3, so
        // pattern 4 has none.
        const int count = p == 150 || p == 300 ? 100 : p % 4;
        d.setPatternItem(p, 1, quint16(count));
        for (int k = 2; k <= 81; ++k)
            d.setPatternItem(p, k, quint16((p * 131 + k * 7) % 65536));
        // Segments past the count are zeroed, so the image holds nothing the count does not cover.
        for (int s = 1; s <= 100; ++s)
            for (int k = 1; k <= 29; ++k)
                d.setSegmentItem(p, s, k, s <= count ? quint16((p * 1000 + s * 31 + k) % 65536) : 0);
    }
}

class Steps : public SimLinkFixture {
protected:
    // Cleared after each post, so one case's fields never leak into the next.
    LinkRequest req; // the fields of the next post
    QTimer refresh;
    int refreshes = 0;

    void SetUp() override
    {
        // Zero-interval single shot: each timeout adds one to refreshes, which post() zeroes, so a
        // test sees how many refreshes the request itself caused.
        refresh.setSingleShot(true);
        refresh.setInterval(0);
        QObject::connect(&refresh, &QTimer::timeout, [this] { ++refreshes; });
    }
    void makeEngine(LinkEngine::Timings t = fastTimings())
    {
        // One listed device, 1: the frames address it and DeviceOnline[0] follows it.
        setDevices({1});
        makeSteppedEngine(t);
        engine->BaudText = QStringLiteral("115200");
        engine->registerRefreshTimer(&refresh);
    }
    void openOn(const QString& path)
    {
        openPort(path);
        // Returns once the engine is on step 2, the polling loop, so a post is taken from a
        // settled link.
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait)); // polling
    }
    void start(LinkEngine::Timings t = fastTimings(), SimOptions o = {})
    {
        startSim(o);
        makeEngine(t);
        openOn(sim->linkPath());
    }
    SimDevice& dev() { return *sim->device(1); }
    // The simulator's received frames without the polls, i.e. only what the request sent.
    QList<QByteArray> requestFrames() const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames())
            if (!isPoll(f))
                out.append(f);
        return out;
    }
    void post(int code)
    {
        // Clearing before posting means requestFrames() and refreshes afterwards hold this request
        // alone.
        sim->clearReceivedFrames();
        refreshes = 0;
        req.code = code;
        engine->post(req);
        req = {};
    }
    static LinkRequest stopRequest()
    {
        LinkRequest stop;
        stop.code = LinkState::StopCode;
        return stop;
    }
    // The request was taken and polling goes on again.
    bool finished(int timeoutMs = kWait)
    {
        return waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; },
                       timeoutMs);
    }
    void show(TestView& v)
    {
        // The active form name is set before registering; a step can end when this name changes,
        // as TextStepEndsWhenAnotherWindowRegistered shows.
        engine->ActiveFormName = v.formName();
        engine->registerStepView(&v);
    }
    // The error log is written in CP949 and is decoded before searching it.
    QString errLog() const { return Cp949::decode(readFile(ErrLog::filePath(dir.path()))); }
};

// ---------------------------------------------------------------------------
// Every single request: fields in, frames out, store and refresh after.

struct RequestCase {
    // Printed with each failing check so the case can be found.
    const char* name;
    int code;
    // Fills the request and may seed the store or the device before the post.
    std::function<void(LinkRequest&, ParameterStore&, SimDevice&)> setup;
    // Expected frames are built from the store after setup, so cases that send store values
    // compare against the same words.
    std::function<QList<QByteArray>(ParameterStore&)> frames;
    // Optional checks after the request; refreshes is the number of refresh timeouts it caused.
    std::function<void(LinkEngine&, ParameterStore&, SimDevice&, int refreshes)> after;
};

// Reads n consecutive columns of pattern row p, from the pattern sheet or the segment sheet, as
// words. A segment s starts at column (s − 1) × 29 + 1, e.g. segment 2 at column 30.
QByteArray storeWords(const ParameterStore& s, int p, int firstCol, int n, bool pd)
{
    QList<quint16> w;
    for (int k = 0; k < n; ++k)
        w << quint16((pd ? s.sprdPD : s.sprdSD).text(firstCol + k, p).toInt());
    return Frame::wordsToBytes(w);
}

TEST_F(Steps, EveryRequestCode)
{
    const QList<RequestCase> cases = {
        {"4 names 1..3", 4,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // Names 1..3 are read one frame each; afterwards EndIndex is back to 0 and one
             // refresh was started.
             e.index = 1;
             e.endIndex = 3;
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::RTD(1, 1), Frame::RTD(1, 2), Frame::RTD(1, 3)}; },
         [](LinkEngine& e, ParameterStore& s, SimDevice&, int r) {
             EXPECT_EQ(s.sprdTD.text(1, 3), QStringLiteral("DI 3"));
             EXPECT_EQ(e.EndIndex, 0);
             EXPECT_EQ(r, 1);
         }},
        {"4 end below start reads one row", 4,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // An end below the start is not a range: only row 9 is read, and the simulator's own
             // text for it lands in the store.
             e.index = 9;
             e.endIndex = 2;
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::RTD(1, 9)}; },
         [](LinkEngine&, ParameterStore& s, SimDevice&, int r) {
             EXPECT_EQ(s.sprdTD.text(1, 9), QStringLiteral("QZ415 SIMULATOR"));
             EXPECT_EQ(r, 1);
         }},
        {"101 item 12 then 10", 101,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // Item 12 is written, then item 10 with the same two bytes; 39 × 256 + 16 = 10000,
             // which run item 10 then holds.
             e.index = 12;
             e.data = {39, 16};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WRP(1, 12, two(39, 16)), Frame::WRP(1, 10, two(39, 16))}; },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int) {
             EXPECT_EQ(d.runParam(10), 10000);
             EXPECT_TRUE(e.ParamsWritten);
         }},
        {"101 item 2", 101,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             e.index = 2;
             // Any item other than 12 is a single write with no second item.
             e.data = {0, 1};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WRP(1, 2, two(0, 1))}; }, {}},
        {"102 user parameter 5", 102,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // The bytes {1, 2} form the word 1 × 256 + 2 = 258.
             e.index = 5;
             e.data = {1, 2};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WUP(1, 5, two(1, 2))}; },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int) {
             EXPECT_EQ(d.userParam(5), 258);
             EXPECT_TRUE(e.ParamsWritten);
         }},
        {"103 name row 50, read back alone", 103,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // endIndex 0 makes the read-back cover row 50 alone; a name write leaves
             // ParamsWritten false and starts one refresh.
             e = LinkRequest::nameWrite(50, QStringLiteral("새 패턴"));
             e.endIndex = 0;
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WTD(1, 50, Cp949::field(QStringLiteral("새 패턴"))), Frame::RTD(1, 50)};
         },
         [](LinkEngine& e, ParameterStore& s, SimDevice& d, int r) {
             EXPECT_EQ(Cp949::decode(d.text(50)), QStringLiteral("새 패턴"));
             EXPECT_EQ(s.sprdTD.text(1, 50), QStringLiteral("새 패턴"));
             EXPECT_FALSE(e.ParamsWritten);
             EXPECT_EQ(r, 1);
         }},
        {"103 row 15 with end 17 left over", 103,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // An end index left in the request stretches the read-back from row 15 to 17 after
             // the single write.
             e = LinkRequest::nameWrite(15, QStringLiteral("A"));
             e.endIndex = 17;
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WTD(1, 15, Cp949::field(QStringLiteral("A"))), Frame::RTD(1, 15),
                                      Frame::RTD(1, 16), Frame::RTD(1, 17)};
         },
         {}},
        {"104 clock rows 12..17", 104,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // Each row's value comes from the date-time sheet; 2024 goes out as (7, 232) since 7
             // × 256 + 232 = 2024.
             const int v[] = {2024, 3, 5, 14, 7, 9};
             for (int r = 12; r <= 17; ++r)
                 s.sprdUP_DT.setText(1, r, QString::number(v[r - 12]));
             e.index = 12;
             e.endIndex = 17;
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WUP(1, 12, two(7, 232)), Frame::WUP(1, 13, two(0, 3)),
                                      Frame::WUP(1, 14, two(0, 5)),   Frame::WUP(1, 15, two(0, 14)),
                                      Frame::WUP(1, 16, two(0, 7)),   Frame::WUP(1, 17, two(0, 9))};
         },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int) {
             EXPECT_EQ(d.userParam(12), 2024);
             EXPECT_TRUE(e.ParamsWritten);
         }},
        {"150 user items 253..256", 150,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // Rows 253..256 are sent from the user sheet one frame each; EndIndex is back to 0
             // and ParamsWritten stays false for this code.
             for (int r = 253; r <= 256; ++r)
                 s.sprdUP.setText(1, r, QString::number(r - 252));
             e.index = 253;
             e.endIndex = 256;
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WUP(1, 253, two(0, 1)), Frame::WUP(1, 254, two(0, 2)),
                                      Frame::WUP(1, 255, two(0, 3)), Frame::WUP(1, 256, two(0, 4))};
         },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int) {
             EXPECT_EQ(d.userParam(256), 4);
             EXPECT_EQ(e.EndIndex, 0);
             EXPECT_FALSE(e.ParamsWritten);
         }},
        {"201 pattern 5 item 7 and its read-back", 201,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // One pattern item is written and then read back into the store, with one refresh.
             e.pattern = 5;
             e.index = 7;
             e.data = {0, 42};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WPD(1, 5, 7, two(0, 42)), Frame::RPD(1, 5, 7)}; },
         [](LinkEngine& e, ParameterStore& s, SimDevice&, int r) {
             EXPECT_EQ(s.sprdPD.text(7, 5), QStringLiteral("42"));
             EXPECT_EQ(r, 1);
             EXPECT_FALSE(e.ParamsWritten);
         }},
        {"202 items 3..5 of segment 2", 202,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // Item 3 takes the request's bytes, 33; items 4 and 5 come from segment-sheet columns
             // (2 − 1) × 29 + 4 = 33 and 34. 3400 is (13, 72) and 65535 is (255, 255); only item
             // 5, the last, is read back.
             e.pattern = 2;
             e.segment = 2;
             e.index = 3;
             e.endIndex = 5;
             e.data = {0, 33};
             s.sprdSD.setText(33, 2, QStringLiteral("3400"));
             s.sprdSD.setText(34, 2, QStringLiteral("65535"));
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WSD(1, 2, 2, 3, two(0, 33)), Frame::WSD(1, 2, 2, 4, two(13, 72)),
                                      Frame::WSD(1, 2, 2, 5, two(255, 255)), Frame::RSD(1, 2, 2, 5)};
         },
         [](LinkEngine&, ParameterStore& s, SimDevice& d, int r) {
             EXPECT_EQ(d.segmentItem(2, 2, 4), 3400);
             EXPECT_EQ(s.sprdSD.text(34, 2), QStringLiteral("65535"));
             EXPECT_EQ(r, 1);
         }},
        {"203 count 2 from segment 1", 203,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // The count 2 is written as pattern item 1, then segments 1 and 2 whole from columns
             // 1..29 and 30..58; the read-back is item 1 and segment 2 only. Column 58 holds 580,
             // so segment 2's item 29 becomes 580.
             e.pattern = 3;
             e.index = 1;
             e.data = {0, 2};
             e.segment = 1;
             e.segCount = 2;
             for (int c = 1; c <= 58; ++c)
                 s.sprdSD.setText(c, 3, QString::number(c * 10));
         },
         [](ParameterStore& s) {
             return QList<QByteArray>{Frame::WPD(1, 3, 1, two(0, 2)), Frame::WSD(1, 3, 1, 0, storeWords(s, 3, 1, 29, false)),
                                      Frame::WSD(1, 3, 2, 0, storeWords(s, 3, 30, 29, false)), Frame::RPD(1, 3, 1),
                                      Frame::RSD(1, 3, 2, 0)};
         },
         [](LinkEngine&, ParameterStore& s, SimDevice& d, int r) {
             EXPECT_EQ(d.segmentItem(3, 2, 29), 580);
             EXPECT_EQ(s.sprdPD.text(1, 3), QStringLiteral("2"));
             EXPECT_EQ(r, 1);
         }},
        {"203 SegmentNo 4 past count 3", 203,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // Segment 4 lies past the new count 3, so no segment is written and the read-back
             // asks for segment 3, the last one that exists.
             e.pattern = 3;
             e.index = 1;
             e.data = {0, 3};
             e.segment = 4;
             e.segCount = 3;
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WPD(1, 3, 1, two(0, 3)), Frame::RPD(1, 3, 1), Frame::RSD(1, 3, 3, 0)};
         },
         {}},
        {"203 count 0 reads back no segment 0", 203,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // With count 0 the pattern item is written and read back, and no segment is read.
             e.pattern = 1;
             e.index = 1;
             e.data = {0, 0};
             e.segment = 1;
             e.segCount = 0;
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WPD(1, 1, 1, two(0, 0)), Frame::RPD(1, 1, 1)}; },
         [](LinkEngine&, ParameterStore& s, SimDevice&, int r) {
             EXPECT_EQ(s.sprdPD.text(1, 1), QStringLiteral("0"));
             EXPECT_EQ(r, 1);
         }},
        {"205 pattern reset", 205,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // Code 205 sends the whole pattern row, columns 1..81, as one frame with item 0;
             // column 81 holds 581.
             e.pattern = 4;
             for (int k = 1; k <= 81; ++k)
                 s.sprdPD.setText(k, 4, k == 1 ? QStringLiteral("0") : QString::number(k + 500));
         },
         [](ParameterStore& s) { return QList<QByteArray>{Frame::WPD(1, 4, 0, storeWords(s, 4, 1, 81, true))}; },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int) {
             EXPECT_EQ(d.patternItem(4, 81), 581);
             EXPECT_TRUE(e.ParamsWritten);
         }},
        {"211 copy with 2 segments", 211,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // The pattern and its two segments are written whole and all read back; pattern 6 is
             // then marked received (index 5) and no refresh is started.
             e.pattern = 6;
             e.segment = 1;
             e.segCount = 2;
             s.sprdPD.setText(1, 6, QStringLiteral("2"));
             for (int c = 1; c <= 58; ++c)
                 s.sprdSD.setText(c, 6, QString::number(c + 7));
         },
         [](ParameterStore& s) {
             return QList<QByteArray>{Frame::WPD(1, 6, 0, storeWords(s, 6, 1, 81, true)),
                                      Frame::WSD(1, 6, 1, 0, storeWords(s, 6, 1, 29, false)),
                                      Frame::WSD(1, 6, 2, 0, storeWords(s, 6, 30, 29, false)),
                                      Frame::RPD(1, 6, 0), Frame::RSD(1, 6, 1, 0), Frame::RSD(1, 6, 2, 0)};
         },
         [](LinkEngine& e, ParameterStore&, SimDevice& d, int r) {
             EXPECT_EQ(d.segmentItem(6, 2, 29), 65);
             EXPECT_TRUE(e.PatternReceived[5]);
             EXPECT_EQ(r, 0);
         }},
        {"211 copy without segments reads segment 1 once", 211,
         [](LinkRequest& e, ParameterStore& s, SimDevice&) {
             // With no segments the read-back still asks for segment 1 once.
             e.pattern = 8;
             e.segment = 1;
             e.segCount = 0;
             s.sprdPD.setText(1, 8, QStringLiteral("0"));
         },
         [](ParameterStore& s) {
             return QList<QByteArray>{Frame::WPD(1, 8, 0, storeWords(s, 8, 1, 81, true)), Frame::RPD(1, 8, 0),
                                      Frame::RSD(1, 8, 1, 0)};
         },
         {}},
        {"311 run mode of list device 0", 311,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // Code 311 writes run mode as user parameter 1 of the listed device.
             e.device = 1;
             e.index = 1;
             e.data = {0, 1};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WUP(1, 1, two(0, 1))}; }, {}},
        {"325 temperature set value, then item 10", 325,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // The set value (58, 152) = 15000 goes to run item 12, then the same bytes to item
             // 10.
             e.device = 1;
             e.data = {58, 152};
         },
         [](ParameterStore&) {
             return QList<QByteArray>{Frame::WRP(1, 12, two(58, 152)), Frame::WRP(1, 10, two(58, 152))};
         },
         {}},
        {"327 humidity set value, then item 11", 327,
         [](LinkRequest& e, ParameterStore&, SimDevice&) {
             // The humidity value (2, 88) = 600 goes to run item 13, then to item 11.
             e.device = 1;
             e.data = {2, 88};
         },
         [](ParameterStore&) { return QList<QByteArray>{Frame::WRP(1, 13, two(2, 88)), Frame::WRP(1, 11, two(2, 88))}; },
         {}},
    };
    start();
    for (const RequestCase& c : cases) {
        c.setup(req, store, dev());
        // Cleared before each case so the after-check sees only this request's effect.
        engine->ParamsWritten = false;
        post(c.code);
        ASSERT_TRUE(finished()) << c.name;
        EXPECT_EQ(requestFrames(), c.frames(store)) << c.name;
        if (c.after)
            c.after(*engine, store, dev(), refreshes);
        // No request here may take the device offline.
        EXPECT_TRUE(devices.DeviceOnline[0]) << c.name;
    }

    // The multi run grid's single writes, each to its run item.
    const std::pair<int, int> runItems[] = {{312, 1}, {313, 2}, {314, 3}, {315, 4}, {316, 5}, {321, 8},
                                            {322, 9}, {323, 6}, {324, 7}, {326, 10}, {328, 11}};
    // Item 1 gets the value 0 and every other item 1; each code must send exactly one
    // run-parameter write to its item.
    for (auto [code, item] : runItems) {
        req.device = 1;
        req.data = {0, quint8(item == 1 ? 0 : 1)};
        post(code);
        ASSERT_TRUE(finished()) << code;
        EXPECT_EQ(requestFrames(), QList<QByteArray>{Frame::WRP(1, item, two(0, item == 1 ? 0 : 1))}) << code;
    }
}

// ---------------------------------------------------------------------------
// The screen read.

TEST_F(Steps, ScreenReadIsWrittenAsTheExactBitmap)
{
    start();
    // The window's name is the screen form, the one whose picture the read sets.
    TestView view(RequestSteps::ScreenForm);
    engine->registerStepView(&view);
    post(11);
    ASSERT_TRUE(waitFor([&] { return !view.msg.isEmpty(); }, kWait));
    EXPECT_EQ(view.msg, QStringLiteral("수신 완료"));
    // The screen comes in one RCS exchange.
    EXPECT_EQ(requestFrames(), QList<QByteArray>{Frame::RCS(1)});
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DispScr.BMP"));
    EXPECT_EQ(view.picture, path);
    // The file on disk must be the bitmap of the device's screen bytes, byte for byte.
    EXPECT_EQ(readFile(path), Rgb332::toBmp(dev().screen()));
    EXPECT_TRUE(view.on(TransferView::Save));
    EXPECT_TRUE(view.on(TransferView::Read));
    EXPECT_TRUE(view.on(TransferView::Close));
    EXPECT_TRUE(view.off(TransferView::Stop));
    ASSERT_FALSE(view.progress.isEmpty());
    // The progress ends at 100 once the picture is in.
    EXPECT_EQ(view.progress.last(), 100);
    ASSERT_TRUE(finished());
}

TEST_F(Steps, ScreenReadWhoseBitmapCannotBeWrittenIsAFailure)
{
    start();
    // A folder where the bitmap must go: the file cannot take its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("DispScr.BMP")));
    TestView view(RequestSteps::ScreenForm);
    engine->registerStepView(&view);
    post(11);
    ASSERT_TRUE(waitFor([&] { return !view.msg.isEmpty(); }, kWait));
    EXPECT_NE(view.msg, QStringLiteral("수신 완료"));
    EXPECT_TRUE(view.off(TransferView::Save));
    EXPECT_TRUE(view.on(TransferView::Read));
    EXPECT_TRUE(view.picture.isEmpty());
    // The failure is logged under the save's name, and the picture is not shown.
    EXPECT_TRUE(errLog().contains(QStringLiteral("SaveScreenBmp")));
    ASSERT_TRUE(finished());
}

// Two screen reads while another program holds the program folder, the second asked while the first one's
// picture waits for the folder: the link goes on meanwhile, and once the folder is let go DispScr.BMP is the
// second picture; the window is told of each save, the first one first.
TEST_F(Steps, TwoScreenReadsDuringOneWaitEndWithTheLaterPicture)
{
    start();
    TestView view(RequestSteps::ScreenForm);
    engine->registerStepView(&view);
    const QString path = common->screenBmpPath();
    // An older picture (bytes 0x11) is on disk first; the first read gets 0x22 and the second
    // 0x33, so the end file shows which save came last.
    ASSERT_TRUE(WholeFile::write(path, Rgb332::toBmp(QByteArray(Rgb332::PictureBytes, '\x11'))));
    dev().screen().fill('\x22');
    testsupport::HeldFolder other(dir.path());
    ASSERT_TRUE(other.held());
    // Lets a held folder be waited for up to 20 s instead of the 30 s set back at the end.
    WholeFile::setLockWaitMs(20000);
    int reads = 0;
    QObject::connect(sim.get(), &Qz415Simulator::frameReceived,
                     [&](const QByteArray& f) { reads += f == Frame::RCS(1) ? 1 : 0; });
    bool secondAsked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Acts only between steps, with no request waiting, so the second read is asked once the
        // first one's step is over, while its picture still waits.
        const bool stepOver = engine->CommStep != 11 && engine->waitingRequests().isEmpty();
        if (!stepOver)
            return;
        if (reads == 1 && !secondAsked) {
            secondAsked = true;
            dev().screen().fill('\x33');
            engine->post(LinkRequest::of(11));
        } else if (reads == 2 && secondAsked) {
            // The folder is let go only after the second RCS went out, so both saves are pending
            // at once.
            other.release();
        }
    });
    watch.start(10);
    post(11);
    ASSERT_TRUE(waitFor([&] { return view.messages.count(QStringLiteral("수신 완료")) >= 2; }, kWait))
        << view.messages.join(u',').toStdString();
    watch.stop();
    EXPECT_EQ(view.messages.count(QStringLiteral("수신 완료")), 2);
    EXPECT_EQ(readFile(path), Rgb332::toBmp(QByteArray(Rgb332::PictureBytes, '\x33')));
    EXPECT_EQ(view.picture, path);
    WholeFile::setLockWaitMs(30000);
}

// A pattern fetch ends while another program holds the program folder: the cache that the end of the fetch
// saves waits for the folder after the reply's handling, so the link polls on meanwhile; let go, the cache is
// saved.
TEST_F(Steps, ACacheSavedAtTheEndOfAFetchWaitsWithTheLinkPolling)
{
    start();
    TestView box(RequestSteps::FetchForm);
    show(box);
    // Everything is marked received except pattern 300 (index 299), so fetch 53 asks for that
    // pattern alone.
    engine->NameReceived.fill(true);
    engine->PatternReceived.fill(true);
    engine->PatternReceived[299] = false;
    testsupport::HeldFolder other(dir.path());
    ASSERT_TRUE(other.held());
    WholeFile::setLockWaitMs(20000);
    qsizetype pollsAtEnd = -1, pollsMeanwhile = 0;
    QElapsedTimer sinceEnd;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Acts only once the fetch has reported completion and while the folder is still held.
        if (box.msg != QStringLiteral("수신 완료") || !other.held())
            return;
        // RCV frames are the polls; their count at the end of the fetch is the base from which
        // later polls are counted.
        const qsizetype polls = sim->receivedFrames().count(Frame::RCV(1));
        if (pollsAtEnd < 0) {
            pollsAtEnd = polls;
            sinceEnd.start();
            return;
        }
        pollsMeanwhile = polls - pollsAtEnd;
        // Let go after two polls, or after a while without them (the test must end either way).
        if (pollsMeanwhile >= 2 || sinceEnd.elapsed() > 3000)
            other.release();
    });
    watch.start(10);
    req.pattern = 300;
    post(53);
    // The TD cache file appears only once the folder is let go.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(common->lastPDataPath("TD")); }, kWait));
    watch.stop();
    // At least two polls went out while the cache waited, so the wait did not stop the link.
    EXPECT_GE(pollsMeanwhile, 2);
    EXPECT_TRUE(engine->PatternReceived[299]);
    WholeFile::setLockWaitMs(30000);
}

// ---------------------------------------------------------------------------
// Receive all from one controller, send all to another.

TEST_F(Steps, ReceiveAllThenSendAllCopiesTheController)
{
    startSim();
    fillRich(dev());
    makeEngine();
    openOn(sim->linkPath());

    TestView recv(RequestSteps::RecvForm);
    show(recv);
    post(51);
    // FileSave enabled marks the end of receive-all.
    ASSERT_TRUE(waitFor([&] { return recv.on(TransferView::FileSave); }, 5 * kWait));
    ASSERT_TRUE(finished());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recv.sts[i], QStringLiteral("수신 완료")) << i;
    EXPECT_TRUE(recv.on(TransferView::All));
    EXPECT_TRUE(recv.off(TransferView::Stop));
    // The text status starts at "1/311" and the segment status reaches "100/100" on patterns 150
    // and 300.
    EXPECT_EQ(recv.stsHistory[1].first(), QStringLiteral("1/311"));
    EXPECT_TRUE(recv.stsHistory[3].contains(QStringLiteral("100/100")));
    EXPECT_TRUE(std::all_of(engine->PatternReceived.begin(), engine->PatternReceived.end(), [](bool b) { return b; }));
    EXPECT_TRUE(std::all_of(engine->NameReceived.begin(), engine->NameReceived.end(), [](bool b) { return b; }));
    for (const char* name : {"LastPData_1.PD", "LastPData_1.SD", "LastPData_1.TD"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(name)))) << name;
    // One exchange per block, none twice.
    int segments = 0;
    for (int p = 1; p <= 300; ++p)
        segments += dev().patternItem(p, 1);
    // One frame per block: 1, plus 311 names, plus 300 patterns, plus one per segment. fillRich
    // gives 75 × 6 = 450 from p % 4, minus 2 for pattern 150, plus 200 for the two full patterns,
    // i.e. 648, for 1260 frames.
    EXPECT_EQ(requestFrames().size(), 1 + 311 + 300 + segments);
    const QByteArray image = sim->dumpImage();

    // The second controller starts empty.
    port.setPortOpen(false);
    // The engine is told the port closed before the first simulator stops; that simulator is kept
    // in first until the test ends.
    engine->portClosed();
    sim->stop();
    auto first = std::move(sim);
    startSim({}, QStringLiteral("ttySIM2"));
    // The second controller is cleared, so everything in its image afterwards came from the send.
    dev().clearAll();
    openOn(sim->linkPath());
    TestView send(RequestSteps::SendForm);
    show(send);
    post(151);
    ASSERT_TRUE(waitFor([&] { return send.sts[3] == QStringLiteral("송신 완료"); }, 5 * kWait));
    ASSERT_TRUE(finished());
    EXPECT_EQ(send.sts[0], QStringLiteral("송신 완료"));
    EXPECT_EQ(send.sts[1], QStringLiteral("송신 완료"));
    EXPECT_TRUE(send.on(TransferView::All));
    EXPECT_TRUE(send.off(TransferView::Stop));
    // The send moves the same number of blocks as the receive.
    EXPECT_EQ(requestFrames().size(), 1 + 311 + 300 + segments);
    const QByteArray copy = sim->dumpImage();
    EXPECT_EQ(transferred(copy), transferred(image));
    // More than 392 user lines plus 300 × 81 pattern lines, i.e. over 24692, so the image is not
    // trivially equal.
    EXPECT_GT(transferred(image).count('\n'), 392 + 300 * 81);
}

TEST_F(Steps, SinglePartReceiveOfTheTexts)
{
    start();
    TestView recv(RequestSteps::RecvForm, QStringLiteral("2"));
    show(recv);
    req.index = 1;
    req.endIndex = 311;
    post(52);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(waitFor([&] { return recv.sts[1] == QStringLiteral("수신 완료"); }, kWait));
    // 311 progress texts plus the final one; the 311th, index 310, is "311/311".
    EXPECT_EQ(recv.stsHistory[1].size(), 312);
    EXPECT_EQ(recv.stsHistory[1][310], QStringLiteral("311/311"));
    EXPECT_TRUE(recv.on(TransferView::All));
    EXPECT_EQ(recv.buttons.count(TransferView::FileSave), 0u);
    EXPECT_EQ(requestFrames().size(), 311);
    // Row 311 carries the name of pattern 300, rows being name numbers plus 11.
    EXPECT_EQ(store.sprdTD.text(1, 311), QStringLiteral("PATTERN 300"));
}

// ---------------------------------------------------------------------------
// The pattern fetch, stopped half-way and resumed.

TEST_F(Steps, FetchStoppedHalfWayResumesWithWhatIsMissing)
{
    startSim();
    // Pattern 40 has all 100 segments, with item 3 equal to the segment number, so the last
    // segment's value 100 can be checked.
    dev().setPatternItem(40, 1, 100);
    for (int s = 1; s <= 100; ++s)
        dev().setSegmentItem(40, s, 3, quint16(s));
    makeEngine();
    openOn(sim->linkPath());
    TestView box(RequestSteps::FetchForm);
    show(box);

    // Stop as name 101 (row 112) is asked for: that read is abandoned at once,
    // names 1..100 arrive.
    auto stopAt = [&](const QByteArray& frame) {
        // Posts a stop as soon as the simulator receives the given frame, so the stop lands while
        // that read is pending.
        return QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [this, frame](const QByteArray& f) {
            if (f == frame)
                engine->post(stopRequest());
        });
    };
    auto c = stopAt(Frame::RTD(1, 112));
    // The fetch starts at the first missing name row, counting from row 12.
    req.index = common->NextMissingNo(QStringLiteral("RTD"), 12);
    req.endIndex = 311;
    post(52);
    ASSERT_TRUE(finished());
    QObject::disconnect(c);
    EXPECT_EQ(box.msg, QStringLiteral("패턴명 수신 중 ... [100/300]"));
    // Row 112 was abandoned, so it is now the first missing row and its store cell stays empty.
    EXPECT_EQ(common->NextMissingNo(QStringLiteral("RTD"), 12), 112);
    EXPECT_EQ(store.sprdTD.text(1, 111), QStringLiteral("PATTERN 100"));
    EXPECT_TRUE(store.sprdTD.text(1, 112).isEmpty());

    // Resumed: names from 101 on, then patterns; stopped within pattern 40's segments.
    c = stopAt(Frame::RSD(1, 40, 2, 0));
    req.index = common->NextMissingNo(QStringLiteral("RTD"), 12);
    post(52);
    ASSERT_TRUE(finished());
    QObject::disconnect(c);
    QList<QByteArray> frames = requestFrames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first(), Frame::RTD(1, 112));
    EXPECT_EQ(frames.last(), Frame::RSD(1, 40, 2, 0));
    EXPECT_TRUE(engine->PatternReceived[38]);
    // The stop came within pattern 40's segments, so pattern 39 (index 38) is in and pattern 40 is
    // not.
    EXPECT_FALSE(engine->PatternReceived[39]); // its segments were not all in
    EXPECT_EQ(common->NextMissingNo(QStringLiteral("RPD"), 1), 40);
    EXPECT_NE(box.msg, QStringLiteral("수신 완료"));

    // Resumed again: pattern 40 from its record on, then the rest.
    req.pattern = common->NextMissingNo(QStringLiteral("RPD"), 1);
    post(53);
    ASSERT_TRUE(waitFor([&] { return box.msg == QStringLiteral("수신 완료"); }, 5 * kWait));
    ASSERT_TRUE(finished());
    frames = requestFrames();
    // The resume starts again at pattern 40's record, asks segment 1 once and never goes back to
    // pattern 39.
    EXPECT_EQ(frames.first(), Frame::RPD(1, 40, 0));
    EXPECT_EQ(frames.count(Frame::RSD(1, 40, 1, 0)), 1);
    EXPECT_EQ(frames.count(Frame::RPD(1, 39, 0)), 0);
    // 1 record plus 100 segments for pattern 40, then 260 records for patterns 41..300, which have
    // no segments.
    EXPECT_EQ(frames.size(), 1 + 100 + 260 + 0);
    EXPECT_EQ(common->NextMissingNo(QStringLiteral("RPD"), 1), 0);
    // Column 99 × 29 + 3 is segment 100's item 3, which holds 100.
    EXPECT_EQ(store.sprdSD.text(99 * 29 + 3, 40), QStringLiteral("100"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("LastPData_1.SD"))));
}

// ---------------------------------------------------------------------------
// Rulings with the simulator's faults.

TEST_F(Steps, FetchThroughDropsNoiseSplitsAndWrongCommandsNeverShifts)
{
    SimOptions o;
    // The simulator drops every 9th reply, answers every 7th with a wrong command, adds noise and
    // splits replies 2 ms apart.
    o.dropEvery = 9;
    o.wrongCmdEvery = 7;
    o.noise = true;
    o.split = true;
    o.splitGapMs = 2;
    startSim(o);
    fillRich(dev());
    // The argument gives the wait for a reply, so drops are retried quickly.
    makeEngine(fastTimings(200));
    openOn(sim->linkPath());
    TestView box(RequestSteps::FetchForm);
    show(box);
    engine->NameReceived.fill(true);
    engine->PatternReceived.fill(true);
    // Only these patterns are fetched; they include neighbours of the full patterns 150 and 300.
    for (int p : {3, 7, 11, 148, 151, 299})
        engine->PatternReceived[size_t(p - 1)] = false;
    req.pattern = 3;
    post(53);
    ASSERT_TRUE(waitFor([&] { return box.msg == QStringLiteral("수신 완료"); }, 5 * kWait));
    ASSERT_TRUE(finished());
    for (int p : {3, 7, 11, 148, 151, 299}) {
        for (int k = 1; k <= 81; ++k)
            ASSERT_EQ(store.sprdPD.text(k, p), QString::number(dev().patternItem(p, k))) << p << " " << k;
        for (int s = 1; s <= dev().patternItem(p, 1); ++s)
            for (int k = 1; k <= 29; ++k)
                ASSERT_EQ(store.sprdSD.text((s - 1) * 29 + k, p), QString::number(dev().segmentItem(p, s, k)))
                    << p << " " << s << " " << k;
    }
    // Pattern 4 was marked received and is not fetched, so its row stays empty.
    EXPECT_TRUE(store.sprdPD.text(1, 4).isEmpty()); // marked received: not fetched
}

TEST_F(Steps, OutOfRangeStoreValuesAreRefusedAndLoggedWithoutTheirValue)
{
    start();
    store.sprdUP.setText(1, 253, QStringLiteral("1"));
    // 123456 is over the word range and cannot be sent.
    store.sprdUP.setText(1, 254, QStringLiteral("123456")); // a password word gone wrong
    req.index = 253;
    req.endIndex = 256;
    post(150);
    ASSERT_TRUE(finished());
    // Only row 253 goes out: the refusal at 254 ends the request before 255 and 256.
    EXPECT_EQ(requestFrames(), QList<QByteArray>{Frame::WUP(1, 253, two(0, 1))});
    EXPECT_EQ(dev().userParam(254), 0);
    EXPECT_TRUE(devices.DeviceOnline[0]); // a refusal says nothing about the device
    const QString log = errLog();
    EXPECT_TRUE(log.contains(QStringLiteral("SendUPFromGrid")));
    // The log names the step but never the refused value.
    EXPECT_FALSE(log.contains(QStringLiteral("123456")));

    // The send chain stops at a pattern whose store values cannot be sent.
    TestView send(RequestSteps::SendForm, QStringLiteral("3"));
    show(send);
    // Pattern 2's segment count 101 is above the 100 a pattern can have, so the chain cannot send
    // it.
    store.sprdPD.setText(1, 2, QStringLiteral("101"));
    req.pattern = 1;
    post(153);
    // Waits for the pattern status to move past "1/300", i.e. to the refusal.
    ASSERT_TRUE(waitFor([&] { return !send.sts[2].isEmpty() && send.sts[2] != QStringLiteral("1/300"); }, kWait));
    ASSERT_TRUE(finished());
    EXPECT_EQ(requestFrames().size(), 1); // pattern 1 only
    EXPECT_EQ(send.sts[2], QStringLiteral("송신 불가"));
    EXPECT_TRUE(send.on(TransferView::All));
    EXPECT_TRUE(send.off(TransferView::Stop));
}

// ---------------------------------------------------------------------------
// Faults the simulator has no option for: its own replies, altered.

class Scripted : public Steps {
protected:
    // The engine talks to this port instead of a pseudo-terminal; each frame written is answered
    // at once by the responder.
    ScriptedPort sport;
    // Used only to compute replies to the asked frames; no link runs to it.
    Qz415Simulator replies;
    // Alters a reply (frame asked, reply about to be delivered); may drop it.
    std::function<void(const QByteArray& frame, QByteArray& reply)> alter;
    QList<QByteArray> asked;
    // The engine's ReplyWaitMs at the moment each non-poll frame was asked, in order.
    QList<int> waits; // ReplyWaitMs as each asked frame went out

    void startScripted(LinkEngine::Timings t = fastTimings(100))
    {
        makeEngine(t);
        // Records each non-poll frame and its reply wait, asks the simulator for its reply, and
        // lets alter change it before delivery.
        sport.responder = [this](const QByteArray& frame) -> QList<QByteArray> {
            if (!isPoll(frame)) {
                asked.append(frame);
                waits.append(engine->ReplyWaitMs);
            }
            QByteArray reply = replies.replyFor(frame);
            if (alter)
                alter(frame, reply);
            return reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply};
        };
        engine->setPort(&sport);
        sport.setPortOpen(true);
        // The port is open before portOpened() is called, and the engine then starts polling until
        // step 2.
        engine->portOpened();
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    }
    void TearDown() override
    {
        // The engine was given &sport, so it is reset here, before the fixture's members, sport
        // among them, are destroyed.
        sport.setPortOpen(false);
        engine.reset();
    }
    void postScripted(int code)
    {
        asked.clear();
        waits.clear();
        req.code = code;
        engine->post(req);
        req = {};
    }
};

TEST_F(Scripted, EachFrameWaitsAsItsStepSays)
{
    LinkEngine::Timings t = fastTimings(100);
    // Distinct waits of 2 and 3 ms show which kind of wait each frame got; the screen read shows
    // 0.
    t.pollWaitMs = 2; // reads and run-parameter writes
    t.longWaitMs = 3; // the other writes
    startScripted(t);
    struct Case {
        int code;
        std::function<void(LinkRequest&)> setup;
        QList<int> waits;
    } cases[] = {
        {4, [](LinkRequest& e) { e.index = 1; e.endIndex = 1; }, {2}},
        {11, [](LinkRequest&) {}, {0}},
        {101, [](LinkRequest& e) { e.index = 12; }, {2, 2}},
        {102, [](LinkRequest& e) { e.index = 5; }, {3}},
        {103, [](LinkRequest& e) { e.index = 20; e.endIndex = 0; }, {3, 2}},
        {201, [](LinkRequest& e) { e.pattern = 2; e.index = 7; }, {3, 2}},
        {202, [](LinkRequest& e) { e.pattern = 2; e.segment = 1; e.index = 3; e.endIndex = 3; }, {3, 2}},
        {203, [](LinkRequest& e) { e.pattern = 2; e.index = 1; e.data = {0, 1}; e.segment = 1; e.segCount = 1; },
         {3, 3, 2, 2}},
        {211, [](LinkRequest& e) { e.pattern = 2; e.segCount = 0; }, {3, 2, 2}},
        {311, [](LinkRequest& e) { e.device = 1; }, {3}},
        {325, [](LinkRequest& e) { e.device = 1; }, {3, 3}},
    };
    // Each case lists one wait per asked frame, e.g. code 203 writes the pattern item and a
    // segment (3, 3), then reads both back (2, 2).
    for (const Case& c : cases) {
        c.setup(req);
        postScripted(c.code);
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3; }, kWait)) << c.code;
        EXPECT_EQ(waits, c.waits) << c.code;
    }
}

TEST_F(Scripted, ReceiveRepliesEchoingAnotherPatternOrSegmentAreNoReplies)
{
    SimDevice& d = *replies.device(1);
    // Pattern 5 has two segments and pattern 6 has one, so the fetch from 5 reaches 6 as well.
    d.setPatternItem(5, 1, 2);
    d.setPatternItem(6, 1, 1);
    d.setPatternItem(5, 9, 555);
    d.setPatternItem(6, 9, 666);
    d.setSegmentItem(5, 2, 1, 52);
    int wrongPattern = 1, wrongSegment = 1;
    // Only the first RPD of pattern 5 gets pattern 6's reply, and only the first RSD of its
    // segment 2 gets segment 1's. Each wrong echo is asked once more, which is why two frames
    // appear twice below.
    alter = [&](const QByteArray& frame, QByteArray& reply) {
        if (frame == Frame::RPD(1, 5, 0) && wrongPattern-- > 0)
            reply = replies.replyFor(Frame::RPD(1, 6, 0));
        if (frame == Frame::RSD(1, 5, 2, 0) && wrongSegment-- > 0)
            reply = replies.replyFor(Frame::RSD(1, 5, 1, 0));
    };
    startScripted();
    TestView box(RequestSteps::FetchForm);
    show(box);
    engine->NameReceived.fill(true);
    engine->PatternReceived.fill(true);
    engine->PatternReceived[4] = engine->PatternReceived[5] = false;
    req.pattern = 5;
    postScripted(53);
    ASSERT_TRUE(waitFor([&] { return box.msg == QStringLiteral("수신 완료"); }, kWait));
    const QList<QByteArray> expected = {Frame::RPD(1, 5, 0), Frame::RPD(1, 5, 0),    Frame::RSD(1, 5, 1, 0),
                                        Frame::RSD(1, 5, 2, 0), Frame::RSD(1, 5, 2, 0), Frame::RPD(1, 6, 0),
                                        Frame::RSD(1, 6, 1, 0)};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(store.sprdPD.text(9, 5), QStringLiteral("555"));
    EXPECT_EQ(store.sprdPD.text(9, 6), QStringLiteral("666"));
    // Column 29 + 1 is segment 2's item 1: the wrong echo did not land there.
    EXPECT_EQ(store.sprdSD.text(29 + 1, 5), QStringLiteral("52"));
}

TEST_F(Scripted, APatternWithMoreThanAHundredSegmentsIsABadReply)
{
    // A pattern record claiming 101 segments is refused as a bad reply.
    replies.device(1)->setPatternItem(7, 1, 101);
    startScripted();
    TestView box(RequestSteps::FetchForm);
    show(box);
    engine->NameReceived.fill(true);
    engine->PatternReceived.fill(true);
    engine->PatternReceived[6] = false;
    req.pattern = 7;
    postScripted(53);
    ASSERT_TRUE(waitFor([&] { return box.msg == QStringLiteral("통신불량"); }, kWait));
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 1 || engine->CommStep == 2; }, kWait));
    // The record is asked three times before the fetch gives up with "통신불량"; nothing is stored and
    // the pattern is not marked received.
    EXPECT_EQ(asked, (QList<QByteArray>{Frame::RPD(1, 7, 0), Frame::RPD(1, 7, 0), Frame::RPD(1, 7, 0)}));
    EXPECT_TRUE(store.sprdPD.text(1, 7).isEmpty());
    EXPECT_FALSE(engine->PatternReceived[6]);
    // The step ends once, with code 53 not completed.
    ASSERT_EQ(box.ended.size(), 1);
    EXPECT_EQ(box.ended[0], qMakePair(53, false));
}

TEST_F(Scripted, DateTimeEchoMismatchIsResentABoundedNumberOfTimes)
{
    // Every WUP echo names item 99, so no write is ever confirmed.
    alter = [&](const QByteArray& frame, QByteArray& reply) {
        if (frame.mid(4, 3) == "WUP")
            reply = replies.replyFor(Frame::WUP(1, 99, two(0, 0)));
    };
    startScripted();
    TestView dt(RequestSteps::DateTimeForm);
    engine->registerStepView(&dt);
    store.sprdUP_DT.setText(1, 12, QStringLiteral("2024"));
    req.index = 12;
    req.endIndex = 17;
    postScripted(104);
    ASSERT_TRUE(waitFor([&] { return dt.ended.size() == 1; }, kWait));
    // Row 12 (2024 as 7, 232) is sent three times and the request ends there, with no completion
    // message and ParamsWritten false.
    EXPECT_EQ(asked, (QList<QByteArray>(3, Frame::WUP(1, 12, two(7, 232)))));
    EXPECT_EQ(dt.msg, QStringLiteral("통신불량"));
    EXPECT_FALSE(dt.messages.contains(QStringLiteral("현재일시 설정 완료")));
    EXPECT_FALSE(engine->ParamsWritten);
}

TEST_F(Scripted, DateTimeRowsAfterOneMismatch)
{
    int wrong = 1;
    alter = [&](const QByteArray& frame, QByteArray& reply) {
        // Only the first write of item 19 echoes item 18; the item number is at bytes 8..11.
        if (frame.mid(4, 3) == "WUP" && frame.mid(8, 4) == "0019" && wrong-- > 0)
            reply = replies.replyFor(Frame::WUP(1, 18, two(0, 0)));
    };
    startScripted();
    TestView dt(RequestSteps::DateTimeForm);
    engine->registerStepView(&dt);
    req.index = 18;
    req.endIndex = 23;
    postScripted(104);
    ASSERT_TRUE(waitFor([&] { return dt.msg == QStringLiteral("예약일시 설정 완료"); }, kWait));
    // Six rows plus one resend make 7 frames; the resent frame directly follows its first try.
    EXPECT_EQ(asked.size(), 7);
    EXPECT_EQ(asked[1], asked[2]);
    EXPECT_TRUE(dt.messages.contains(QStringLiteral("통신불량")));
    // The failure message shows on the way, but the rows after it still go out and the request
    // ends completed.
    EXPECT_TRUE(engine->ParamsWritten);
}

TEST_F(Scripted, AShortScreenIsNeverReceived)
{
    alter = [&](const QByteArray& frame, QByteArray& reply) {
        if (frame.mid(4, 3) == "RCS")
            reply.remove(20, 1); // 76,799 picture bytes
    };
    startScripted();
    TestView view(RequestSteps::ScreenForm);
    engine->registerStepView(&view);
    postScripted(11);
    ASSERT_TRUE(waitFor([&] { return view.ended.size() == 1; }, kWait));
    // The short screen is asked for three times, and no bitmap file is written.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(view.msg, QStringLiteral("통신불량"));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("DispScr.BMP"))));
    EXPECT_TRUE(view.off(TransferView::Save));
    EXPECT_TRUE(view.on(TransferView::Read));
}

TEST_F(Scripted, AClosedWindowIsNotWritten)
{
    startScripted();
    auto* view = new TestView(RequestSteps::SendForm);
    show(*view);
    // The window is deleted while still registered; the steps must not write to it afterwards.
    delete view;
    req.index = 1;
    req.endIndex = 3;
    postScripted(152);
    // The send goes on without its window, into the patterns ("all" as it was).
    ASSERT_TRUE(waitFor([&] { return asked.size() >= 4; }, kWait));
    // Rows 1..3 go out as text writes, then the chain goes on into the pattern writes.
    EXPECT_EQ(asked[2].mid(4, 8), QByteArray("WTD,0003"));
    EXPECT_EQ(asked[3].mid(4, 3), QByteArray("WPD"));
    // The chain is stopped here instead of being sent to its end.
    engine->post(stopRequest());
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3; }, kWait));
}

TEST_F(Scripted, TextStepEndsWhenAnotherWindowRegistered)
{
    startScripted();
    TestView send(RequestSteps::SendForm);
    show(send);
    req.index = 1;
    req.endIndex = 311;
    int n = 0;
    alter = [&](const QByteArray&, QByteArray&) {
        // The active form changes while the third reply is being prepared, so the text step ends
        // after that frame.
        if (++n == 3)
            engine->ActiveFormName = QStringLiteral("frmQZ415Prg_PTN");
    };
    postScripted(152);
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3 && !asked.isEmpty(); }, kWait));
    EXPECT_EQ(asked.size(), 3);
    // The status stays at the second row's "2/311": the third frame was the last one asked.
    EXPECT_EQ(send.sts[1], QStringLiteral("2/311"));
}

} // namespace

#include "RequestStepsTest.moc"
