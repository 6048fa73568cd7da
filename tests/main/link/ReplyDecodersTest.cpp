// Reply decoders: store cells, per-device flags and history lines.

#include "Cp949.h"
#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "Replies.h"
#include "ReplyDecoders.h"
#include "ReplyParser.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so dir exists before history and dec take its path. dec
// shares store, devices, state and history with the tests, so the tests can check those objects
// directly after each decode.
class Decoders : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    LinkState state;
    HistoryWriter history{dir.path()};
    ReplyDecoders dec{store, devices, state, history, dir.path()};
    ReceiveBuffer buf;

    void SetUp() override
    {
        // The fixed clock gives every history line the same timestamp, which HistoryLineFormat
        // compares byte for byte.
        history.clock = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
        // Device 5 is index 0 and device 7 is index 1; the run grids get one column per device,
        // which is why sprdRRP has two columns.
        devices.append(5);
        devices.append(7);
        store.rebuildRunGrids(devices);
    }
    // The buffer as the parser leaves it: one reply, no sum.
    void hold(const QByteArray& reply)
    {
        // The ASSERT only leaves this helper, so a parse failure marks the test failed but the
        // caller still goes on.
        buf.clear();
        buf.append(reply);
        ReplyParser p(buf);
        ASSERT_EQ(p.ParseReply(false), ReplyParser::Complete);
    }
    QStringList historyOf(int device) const
    {
        const QByteArray bytes = testsupport::readFile(HistoryWriter::filePath(dir.path(), device));
        QStringList out;
        // split('\n') leaves each line's '\r' and an empty last piece; chopped(1) drops the '\r',
        // and section(.., 1) drops the timestamp before the first tab.
        for (const QByteArray& line : bytes.split('\n'))
            if (!line.isEmpty())
                out << Cp949::decode(line.chopped(1)).section(QLatin1Char('\t'), 1);
        return out;
    }
    QByteArray errLog() const { return testsupport::readFile(QDir(dir.path()).filePath(QStringLiteral("Err.LOG"))); }
    // Maps a device index to its number, so rcv(1, ..) sends a reply from device 7 and decodes it
    // into column 2.
    void rcv(int i, QList<int> rows, int mode = 0) { hold(replies::rcv(devices.DeviceNumbers[i], rows, mode)); dec.Disp_RCV(buf, i); }
};

TEST_F(Decoders, FullUserParameterReadFillsEveryRow)
{
    QList<int> w;
    // (j * 167) % 65536 gives each row a different value; row 80 is then set to 65535 to check the
    // largest word.
    for (int j = 1; j <= 392; ++j)
        w << (j * 167) % 65536;
    w[79] = 65535;
    hold(replies::rup(5, w));
    dec.Disp_RUP(buf);
    for (int j = 1; j <= 392; ++j)
        ASSERT_EQ(store.sprdUP.text(1, j), QString::number(w[j - 1])) << j;
    EXPECT_EQ(store.sprdUP.text(1, 80), QStringLiteral("65535"));
}

TEST_F(Decoders, RunParametersLogRunStartAndEndOnceModeTextIsKnown)
{
    // Row 1 of the run parameters is the running flag.
    QList<int> running(17, 0);
    running[0] = 1;
    // First reply: mode text still empty, nothing logged, flag set.
    hold(replies::rrp(5, running));
    dec.Disp_RRP(buf, 0);
    EXPECT_TRUE(devices.DeviceRunning[0]);
    EXPECT_TRUE(historyOf(5).isEmpty());

    // Clearing the flag lets the next decode see a start again. Of the two decodes with the same
    // reply, only the first logs a start, because the second finds DeviceRunning already true. The
    // all-zero reply then logs the end.
    devices.DeviceRunning[0] = false;
    devices.DevModeText[0] = QStringLiteral("정치");
    dec.Disp_RRP(buf, 0);
    dec.Disp_RRP(buf, 0);
    hold(replies::rrp(5, QList<int>(17, 0)));
    dec.Disp_RRP(buf, 0);
    EXPECT_EQ(historyOf(5), QStringList({QStringLiteral("정치운전 시작"), QStringLiteral("정치운전 종료")}));
    EXPECT_FALSE(devices.DeviceRunning[0]);
    EXPECT_EQ(store.sprdRRP.text(1, 1), QStringLiteral("0"));
    // Row 0 holds the device number, not a parameter word.
    EXPECT_EQ(store.sprdRRP.text(1, 0), QStringLiteral("5"));
}

TEST_F(Decoders, DecimalPlacesAndReservationFollowOnlyTheCurrentDevice)
{
    // Device 7 is index 1, so only Disp_RRP(buf, 1) updates the shared state. Row 15 = 5 is
    // expected to give 2 decimal places, and a nonzero row 14 sets ReservationWaiting.
    state.CurrentDevice = 7;
    QList<int> w(17, 0);
    w[14] = 5;  // row 15
    w[13] = 1;  // row 14
    hold(replies::rrp(5, w));
    dec.Disp_RRP(buf, 0); // device 5 is not current
    EXPECT_EQ(state.DecimalPlaces, 0);
    EXPECT_FALSE(state.ReservationWaiting);
    dec.Disp_RRP(buf, 1);
    EXPECT_EQ(state.DecimalPlaces, 2);
    EXPECT_TRUE(state.ReservationWaiting);
    EXPECT_EQ(store.sprdRRP.text(2, 15), QStringLiteral("5"));
}

TEST_F(Decoders, CurrentValuesLogBreaksBitsAndAlarmsInOrder)
{
    // First reply after a link check: nothing is logged whatever it holds.
    rcv(0, {10000, 65535, 0, 500, 65535, 0, 5, 0, 17, 0, 0, 0}, 1);
    EXPECT_TRUE(historyOf(5).isEmpty());
    EXPECT_EQ(devices.DevModeText[0], QStringLiteral("정치"));
    EXPECT_EQ(store.sprdRCV.text(1, 2), QStringLiteral("65535"));
    EXPECT_EQ(store.sprdRCV.text(1, 13), QStringLiteral("1"));

    // Temperature break ends, humidity break stays, I/S 1 and 3 go off,
    // T/S 2 on, alarms 0 -> bits 1 and 5, RY bit 8 only (not logged), D/I 8 on.
    rcv(0, {10000, 12345, 0, 500, 65535, 0, 0, 2, 17 ^ 0x33, 256, 0, 128}, 0);
    const QStringList expected = {
        QStringLiteral("온도단선 OFF"), QStringLiteral("I/S 1 OFF"),     QStringLiteral("I/S 3 OFF"),
        QStringLiteral("T/S 2 ON"),     QStringLiteral("SYS Alarm 1 OFF"), QStringLiteral("PTN Alarm 1 OFF"),
        QStringLiteral("SYS Alarm 2 ON"), QStringLiteral("PTN Alarm 2 ON"), QStringLiteral("D/I 8 ON"),
    };
    EXPECT_EQ(historyOf(5), expected);
    EXPECT_EQ(devices.DevModeText[0], QStringLiteral("프로그램"));
    EXPECT_TRUE(historyOf(7).isEmpty());
}

// Every body byte holds its own frame position (12 to 56), so a value read
// from a wrong position shows.
TEST_F(Decoders, CurrentValuesComeFromTheirPositions)
{
    // 45 bytes, one per frame position. A word at positions 12 and 13 reads as 12 * 256 + 13 =
    // 3085, and one at 37 and 38 as 9510.
    QByteArray body;
    for (int pos = 12; pos <= 56; ++pos)
        body.append(char(pos));
    hold(replies::frame(5, "RCV", body));
    dec.Disp_RCV(buf, 0);
    const int expected[27] = {
        3085, 3599, 4113, 4627, 5141, 5655, 6169, 6683, 7197, 7711, 8225, 8739, // rows 1-12: words at 12..35
        36,                                                                     // row 13: byte 36
        9510, 39, 40,                                                           // run time: 37-38, 39, 40
        10538, 43, 11309, 46,                                                   // segment times: 41-42, 43, 44-45, 46
        12080, 49,                                                              // pattern 47-48, segment 49
        12851, 13365, 54, 55,                                                   // repeats: 50-51, 52-53, 54, 55
        56,                                                                     // segment-state bits
    };
    for (int row = 1; row <= 27; ++row)
        EXPECT_EQ(store.sprdRCV.text(1, row), QString::number(expected[row - 1])) << "row " << row;
}

TEST_F(Decoders, SensorBreakTable)
{
    // The cases show that only a move to or from 65535 is logged. Changes between other values,
    // and 65535 kept as 65535, leave the file empty.
    struct Case {
        int row; // 2 temperature, 5 humidity
        int from, to;
        const char* logged; // nullptr: nothing
    } cases[] = {
        {2, 12345, 65535, "온도단선 ON"}, {2, 65535, 10000, "온도단선 OFF"}, {2, 10000, 30000, nullptr},
        {5, 999, 1000, nullptr},          {5, 500, 65535, "습도단선 ON"},    {5, 65535, 65535, nullptr},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh directory, store and device list, so its first reply is only the
        // baseline and its file starts empty. Only state is shared with the fixture.
        QTemporaryDir d;
        HistoryWriter h(d.path());
        ParameterStore s;
        DeviceList l;
        l.append(5);
        s.rebuildRunGrids(l);
        ReplyDecoders x(s, l, state, h, d.path());
        QList<int> a(12, 0), b(12, 0);
        a[c.row - 1] = c.from;
        b[c.row - 1] = c.to;
        hold(replies::rcv(5, a));
        x.Disp_RCV(buf, 0);
        hold(replies::rcv(5, b));
        x.Disp_RCV(buf, 0);
        const QByteArray file = testsupport::readFile(HistoryWriter::filePath(d.path(), 5));
        if (c.logged)
            EXPECT_TRUE(Cp949::decode(file).endsWith(QStringLiteral("\t") + QString::fromUtf8(c.logged) + "\r\n"))
                << c.from << "->" << c.to;
        else
            EXPECT_TRUE(file.isEmpty()) << c.from << "->" << c.to;
    }
}

TEST_F(Decoders, HistoryLineFormat)
{
    // The all-zero first reply is the baseline. Row 7 = 4 sets bit 2, logged as I/S 3 ON in device
    // 7's file H007.USE.
    rcv(1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    rcv(1, {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0});
    EXPECT_EQ(testsupport::readFile(QDir(dir.path()).filePath(QStringLiteral("동작이력/H007.USE"))),
              QByteArray("2024-05-06 07:08:09\tI/S 3 ON\r\n"));
}

TEST_F(Decoders, TextsPatternsAndSegments)
{
    // The name is encoded in CP949 and padded with zero bytes to 29 bytes.
    QByteArray name = Cp949::encode(QStringLiteral("패턴이름"));
    name.append(QByteArray(29 - name.size(), '\0'));
    hold(replies::frame(5, "RTD", "0050," + name));
    dec.Disp_RTD(buf, 50);
    EXPECT_EQ(store.sprdTD.text(1, 50), QStringLiteral("패턴이름"));

    QList<int> items;
    for (int k = 1; k <= 81; ++k)
        items << k * 3;
    // Item 1 gives PatternSegCount 12. Item 81 is 81 * 3 = 243, stored in row 81 of column 4,
    // which is the pattern number.
    items[0] = 12;
    hold(replies::frame(5, "RPD", "0004,0000," + replies::words(items)));
    dec.Disp_RPD(buf, 4);
    EXPECT_EQ(state.PatternSegCount, 12);
    EXPECT_EQ(store.sprdPD.text(81, 4), QStringLiteral("243"));

    hold(replies::frame(5, "RPD", "0004,0007," + replies::words({999})));
    dec.Disp_RPD_Reg(buf, 4, 7);
    EXPECT_EQ(store.sprdPD.text(7, 4), QStringLiteral("999"));

    QList<int> seg;
    for (int k = 1; k <= 29; ++k)
        seg << 1000 + k;
    // Segment 3's 29 items go to cells (3 - 1) * 29 + 1 = 59 through 87, and cells 58 and 88 stay
    // empty.
    hold(replies::frame(5, "RSD", "0004,0003,0000," + replies::words(seg)));
    dec.Disp_RSD(buf, 4, 3);
    EXPECT_EQ(store.sprdSD.text(59, 4), QStringLiteral("1001"));
    EXPECT_EQ(store.sprdSD.text(87, 4), QStringLiteral("1029"));
    EXPECT_EQ(store.sprdSD.text(58, 4), QString());
    EXPECT_EQ(store.sprdSD.text(88, 4), QString());

    // Item 5 of segment 3 lands in cell 58 + 5 = 63.
    hold(replies::frame(5, "RSD", "0004,0003,0005," + replies::words({77})));
    dec.Disp_RSD_Reg(buf, 4, 3, 5);
    EXPECT_EQ(store.sprdSD.text(63, 4), QStringLiteral("77"));
    EXPECT_TRUE(errLog().isEmpty());
}

// Ruling 5: a decoder never writes outside its grid, and a body of another
// size than its block is not decoded.
TEST_F(Decoders, NothingIsWrittenOutsideTheGrids)
{
    struct Case {
        const char* proc;
        std::function<void()> run;
    };
    // one holds a one-word RPD body and runs a 17-word RRP body. Each is used as a body of the
    // wrong size for another decoder.
    hold(replies::frame(5, "RPD", "0001,0002," + replies::words({42})));
    const ReceiveBuffer one = buf;
    hold(replies::rrp(5, QList<int>(17, 9)));
    const ReceiveBuffer runs = buf;
    // Each case has an index outside its grid (device 2 or -1, pattern 301, item 82, segment 101,
    // item 30, text 312) or a body whose size does not match. Each case must add exactly one
    // Err.LOG line, ending with the decoder's name.
    const Case cases[] = {
        {"Disp_RRP", [&] { dec.Disp_RRP(runs, 2); }},
        {"Disp_RRP", [&] { dec.Disp_RRP(runs, -1); }},
        {"Disp_RCV", [&] { dec.Disp_RCV(runs, 0); }},
        {"Disp_RUP", [&] { dec.Disp_RUP(runs); }},
        {"Disp_RPD", [&] { dec.Disp_RPD(one, 1); }},
        {"Disp_RPD", [&] { dec.Disp_RPD(runs, 301); }},
        {"Disp_RPD_Reg", [&] { dec.Disp_RPD_Reg(one, 1, 82); }},
        {"Disp_RPD_Reg", [&] { dec.Disp_RPD_Reg(runs, 1, 2); }},
        {"Disp_RSD", [&] { dec.Disp_RSD(one, 1, 101); }},
        {"Disp_RSD_Reg", [&] { dec.Disp_RSD_Reg(one, 1, 1, 30); }},
        {"Disp_RTD", [&] { dec.Disp_RTD(one, 312); }},
        {"Disp_RTD", [&] { dec.Disp_RTD(runs, 1); }},
    };
    int lines = 0;
    for (const auto& c : cases) {
        c.run();
        // The CRLF after the last line leaves an empty last piece, so size() - 1 is the number of
        // lines.
        const QList<QByteArray> log = errLog().split('\n');
        ++lines;
        ASSERT_EQ(log.size() - 1, lines) << c.proc;
        EXPECT_TRUE(log[lines - 1].endsWith(QByteArray(",") + c.proc + "\r")) << log[lines - 1].constData();
    }
    // The grids keep their sizes and their first cells stay empty, which shows that no case wrote
    // anything.
    EXPECT_EQ(store.sprdRRP.maxCols(), 2);
    EXPECT_EQ(store.sprdRRP.text(1, 1), QString());
    EXPECT_EQ(store.sprdRCV.text(1, 1), QString());
    EXPECT_EQ(store.sprdUP.text(1, 1), QString());
    EXPECT_EQ(store.sprdPD.text(1, 1), QString());
    EXPECT_EQ(store.sprdPD.text(2, 1), QString());
    EXPECT_EQ(store.sprdPD.maxCols(), 81);
    EXPECT_EQ(store.sprdSD.maxCols(), 2900);
    EXPECT_EQ(store.sprdTD.maxRows(), 311);
    EXPECT_EQ(store.sprdTD.text(1, 1), QString());
}

} // namespace
