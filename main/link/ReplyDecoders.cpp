/*
 * Turns controller reply frames into store cells and device state. Each Disp_ method first checks
 * its pattern, segment, item or device index, then reads big-endian 16-bit words through words()
 * and writes them into the grid as decimal text. The run-parameter and current-value decoders
 * compare the new words with what the store or DeviceList already held and write a history line
 * for each transition. Pattern decoders bump the store's pattern change counter. Any check that
 * fails is logged under error 9, and nothing is written.
 */
#include "ReplyDecoders.h"

#include "Cp949.h"
#include "DeviceList.h"
#include "ErrLog.h"
#include "Frame.h"
#include "HistoryWriter.h"
#include "LeadingNumber.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "ReplyParser.h"

#include <QVector>

#include <string>

namespace {
// Error number and text of an index outside a grid or field.
constexpr int kErrSubscript = 9;

void putNumber(Spread& grid, int col, int row, int value) { grid.setTextUtf8(col, row, std::to_string(value)); }

// A store cell read as a number (its leading number; empty reads as 0).
int cellNumber(const Spread& grid, int col, int row)
{
    const std::string& t = grid.textUtf8(col, row);
    // Cells written by the decoders hold plain digits: read them directly.
    int v = 0;
    // Nine digits or fewer cannot overflow an int: the largest is 999,999,999. Longer text and
    // text that is not all digits go to Num::ToInt32.
    bool plain = !t.empty() && t.size() <= 9;
    for (char c : t) {
        if (c < '0' || c > '9') {
            plain = false;
            break;
        }
        v = v * 10 + (c - '0');
    }
    return plain ? v : Num::ToInt32(QString::fromStdString(t));
}
} // namespace

ReplyDecoders::ReplyDecoders(ParameterStore& store, DeviceList& devices, LinkState& state, HistoryWriter& history,
                             QString programFolder)
    : m_store(store), m_devices(devices), m_state(state), m_history(history), m_folder(std::move(programFolder))
{
}

void ReplyDecoders::fail(const char* proc, const QString& what)
{
    ErrLog::write(m_folder, kErrSubscript, QStringLiteral("Subscript out of range: ") + what, QString::fromLatin1(proc));
}

bool ReplyDecoders::words(const ReceiveBuffer& buf, int f, int expected, const char* proc, QVector<int>* out)
{
    // last is the index of the last data byte, so the final three bytes of the buffer are
    // excluded.
    const int last = buf.count() - 3;
    // A trailing odd byte is dropped. With f = 17 and a 24-byte buffer, last = 21 and n = (21 − 17
    // + 1) / 2 = 2.
    const int n = last >= f ? (last - f + 1) / 2 : 0;
    if (n != expected) {
        fail(proc, QStringLiteral("%1 words in the reply, %2 expected").arg(n).arg(expected));
        return false;
    }
    out->resize(n);
    for (int j = 0; j < n; ++j)
        (*out)[j] = buf.at(f + 2 * j) * 256 + buf.at(f + 2 * j + 1);
    return true;
}

void ReplyDecoders::WriteHistory(int i, const QString& text)
{
    if (m_devices.validIndex(i))
        m_history.write(m_devices.DeviceNumbers[i], text);
}

void ReplyDecoders::Disp_RUP(const ReceiveBuffer& buf)
{
    QVector<int> w;
    if (!words(buf, 17, ParameterStore::UserParams, "Disp_RUP", &w))
        return;
    for (int j = 0; j < w.size(); ++j)
        putNumber(m_store.sprdUP, 1, j + 1, w[j]);
}

void ReplyDecoders::Disp_RTD(const ReceiveBuffer& buf, int row)
{
    if (row < 1 || row > ParameterStore::Texts) {
        fail("Disp_RTD", QStringLiteral("text row %1").arg(row));
        return;
    }
    const int last = buf.count() - 3;
    // The field runs from byte 17 through last, so it must be exactly TextFieldBytes long. A
    // shorter or longer reply is refused.
    if (last - 17 + 1 != Frame::TextFieldBytes) {
        fail("Disp_RTD", QStringLiteral("text field of %1 bytes").arg(last - 16));
        return;
    }
    m_store.sprdTD.setText(1, row, Cp949::decode(buf.mid(17, Frame::TextFieldBytes)));
    if (ParameterStore::isPatternCell(StoreGrid::TD, row))
        m_store.patternCellsChanged();
}

void ReplyDecoders::Disp_RRP(const ReceiveBuffer& buf, int i)
{
    // The column bound rejects an index that rebuildRunGrids has not given a column.
    if (!m_devices.validIndex(i) || i + 1 > m_store.sprdRRP.maxCols()) {
        fail("Disp_RRP", QStringLiteral("device index %1").arg(i));
        return;
    }
    QVector<int> w;
    if (!words(buf, 17, ParameterStore::RunParams, "Disp_RRP", &w))
        return;
    for (int j = 0; j < w.size(); ++j)
        putNumber(m_store.sprdRRP, i + 1, j + 1, w[j]);

    // Run start and end are logged only once Disp_RCV has set the device's mode text, but
    // DeviceRunning is updated either way.
    const bool running = w[0] > 0;
    const QString& mode = m_devices.DevModeText[i];
    if (running && !mode.isEmpty() && !m_devices.DeviceRunning[i])
        WriteHistory(i, mode + QStringLiteral("운전 시작"));
    else if (!running && !mode.isEmpty() && m_devices.DeviceRunning[i])
        WriteHistory(i, mode + QStringLiteral("운전 종료"));
    m_devices.DeviceRunning[i] = running;

    // Only the current device's reply sets DecimalPlaces (word 15, clamped to 0..2) and
    // ReservationWaiting (word 14).
    if (m_devices.DeviceNumbers[i] == m_state.CurrentDevice) {
        m_state.DecimalPlaces = qBound(0, w[14], 2);
        m_state.ReservationWaiting = w[13] > 0;
    }
}

void ReplyDecoders::LogBitChanges(int i, const QString& name, int oldWord, int newWord)
{
    // Bits are numbered from 1 in the text. Going from 0x01 to 0x04 writes "name 1 OFF" and then
    // "name 3 ON".
    for (int b = 0; b < 8; ++b) {
        const int mask = 1 << b;
        if ((oldWord & mask) != (newWord & mask))
            WriteHistory(i, name + QLatin1Char(' ') + QString::number(b + 1)
                                + ((newWord & mask) ? QStringLiteral(" ON") : QStringLiteral(" OFF")));
    }
}

void ReplyDecoders::LogAlarmChanges(int i, int oldWord, int newWord)
{
    // The low nibble holds system alarms 1..4 and the high nibble pattern alarms 1..4; 0x00 to
    // 0x10 writes "PTN Alarm 1 ON".
    for (int b = 0; b < 4; ++b) {
        int mask = 1 << b;
        if ((oldWord & mask) != (newWord & mask))
            WriteHistory(i, QStringLiteral("SYS Alarm %1").arg(b + 1)
                                + ((newWord & mask) ? QStringLiteral(" ON") : QStringLiteral(" OFF")));
        mask = 1 << (b + 4);
        if ((oldWord & mask) != (newWord & mask))
            WriteHistory(i, QStringLiteral("PTN Alarm %1").arg(b + 1)
                                + ((newWord & mask) ? QStringLiteral(" ON") : QStringLiteral(" OFF")));
    }
}

void ReplyDecoders::Disp_RCV(const ReceiveBuffer& buf, int i)
{
    if (!m_devices.validIndex(i) || i + 1 > m_store.sprdRCV.maxCols()) {
        fail("Disp_RCV", QStringLiteral("device index %1").arg(i));
        return;
    }
    // 45 body bytes at 12..56, then ETX CR LF.
    if (buf.count() != 12 + 45 + 2) {
        fail("Disp_RCV", QStringLiteral("current-value reply of %1 bytes").arg(buf.count()));
        return;
    }
    Spread& g = m_store.sprdRCV;
    const int col = i + 1;
    // Big-endian word starting at pos.
    auto word = [&](int pos) { return buf.at(pos) * 256 + buf.at(pos + 1); };
    static const char* const kBitNames[] = {"I/S", "T/S", nullptr, "RY", "O/C", "D/I"};

    for (int r = 1; r <= 12; ++r) {
        // Row r is read from bytes 2r + 10 and 2r + 11, so rows 1..12 cover bytes 12..35.
        const int now = word(2 * r + 10);
        // An empty cell means no earlier read since the column was rebuilt, so the first value is
        // stored without writing history.
        if (!g.textUtf8(col, r).empty()) {
            const int old = cellNumber(g, col, r);
            if (r == 2 || r == 5) {
                // The value 65535 marks a broken sensor line on rows 2 and 5 (temperature and
                // humidity). Only a change between broken and not broken is logged.
                const bool wasBroken = old == 65535;
                const bool isBroken = now == 65535;
                if (wasBroken != isBroken) {
                    const QString what = r == 2 ? QStringLiteral("온도단선") : QStringLiteral("습도단선");
                    WriteHistory(i, what + (isBroken ? QStringLiteral(" ON") : QStringLiteral(" OFF")));
                }
            } else if (r == 9) {
                if (old != now)
                    LogAlarmChanges(i, old, now);
            } else if (r >= 7 && old != now) {
                // Rows 7, 8, 10, 11 and 12 index kBitNames at r − 7. Row 9 takes the null slot,
                // and it never reaches here because the branch above handles it.
                LogBitChanges(i, QString::fromLatin1(kBitNames[r - 7]), old, now);
            }
        }
        putNumber(g, col, r, now);
    }
    // Byte 36, right after the twelve words, is the run mode. Zero gives the program mode text,
    // and any other value gives the fixed-value text.
    const int mode = buf.at(36);
    putNumber(g, col, 13, mode);
    m_devices.DevModeText[i] = mode == 0 ? QStringLiteral("프로그램") : QStringLiteral("정치");

    // Rows 14..27: (position, width) in row order.
    static const struct { int pos; int width; } kRest[] = {
        {37, 2}, {39, 1}, {40, 1}, {41, 2}, {43, 1}, {44, 2}, {46, 1},
        {47, 2}, {49, 1}, {50, 2}, {52, 2}, {54, 1}, {55, 1}, {56, 1},
    };
    // The table's fields follow one another from byte 37 to byte 56, so rows 14..27 use up the
    // body exactly.
    int row = 14;
    for (const auto& f : kRest)
        putNumber(g, col, row++, f.width == 2 ? word(f.pos) : buf.at(f.pos));
    m_devices.CurrentValuesRead[i] = true;
}

void ReplyDecoders::Disp_RPD(const ReceiveBuffer& buf, int p)
{
    if (p < 1 || p > ParameterStore::Patterns) {
        fail("Disp_RPD", QStringLiteral("pattern %1").arg(p));
        return;
    }
    QVector<int> w;
    if (!words(buf, 22, ParameterStore::PatternItems, "Disp_RPD", &w))
        return;
    for (int j = 0; j < w.size(); ++j)
        putNumber(m_store.sprdPD, j + 1, p, w[j]);
    // The pattern's first item is also kept as PatternSegCount.
    m_state.PatternSegCount = w[0];
    m_store.patternCellsChanged();
}

void ReplyDecoders::Disp_RPD_Reg(const ReceiveBuffer& buf, int p, int k)
{
    if (p < 1 || p > ParameterStore::Patterns || k < 1 || k > ParameterStore::PatternItems) {
        fail("Disp_RPD_Reg", QStringLiteral("pattern %1 item %2").arg(p).arg(k));
        return;
    }
    QVector<int> w;
    if (!words(buf, 22, 1, "Disp_RPD_Reg", &w))
        return;
    putNumber(m_store.sprdPD, k, p, w[0]);
    m_store.patternCellsChanged();
}

void ReplyDecoders::Disp_RSD(const ReceiveBuffer& buf, int p, int s)
{
    if (p < 1 || p > ParameterStore::Patterns || s < 1 || s > ParameterStore::Segments) {
        fail("Disp_RSD", QStringLiteral("pattern %1 segment %2").arg(p).arg(s));
        return;
    }
    QVector<int> w;
    if (!words(buf, 27, ParameterStore::SegmentItems, "Disp_RSD", &w))
        return;
    for (int j = 0; j < w.size(); ++j)
        putNumber(m_store.sprdSD, (s - 1) * ParameterStore::SegmentItems + j + 1, p, w[j]);
    m_store.patternCellsChanged();
}

void ReplyDecoders::Disp_RSD_Reg(const ReceiveBuffer& buf, int p, int s, int k)
{
    if (p < 1 || p > ParameterStore::Patterns || s < 1 || s > ParameterStore::Segments || k < 1
        || k > ParameterStore::SegmentItems) {
        fail("Disp_RSD_Reg", QStringLiteral("pattern %1 segment %2 item %3").arg(p).arg(s).arg(k));
        return;
    }
    QVector<int> w;
    if (!words(buf, 27, 1, "Disp_RSD_Reg", &w))
        return;
    // Same column layout as Disp_RSD, but only the one item k is written.
    putNumber(m_store.sprdSD, (s - 1) * ParameterStore::SegmentItems + k, p, w[0]);
    m_store.patternCellsChanged();
}
