/*
 * Keeps the image of one simulated controller: user and run parameters, texts, pattern and segment
 * items, current-value rows and two pictures of 240 rows by 320 bytes, all addressed by 1-based
 * numbers; out-of-range reads give 0 and out-of-range writes are dropped. Writing RunState through
 * setRunParam starts or stops a run, after which startRun, enterSegment and updateSetValues keep
 * the set-value rows in step. Each tick() counts one second, moving the process values toward
 * their targets and advancing segments. dump() writes the image as text lines, and applyLine()
 * reads one split line back, writing storage directly so that a load triggers no run logic.
 */
#include "SimDevice.h"

#include <QtGlobal>

namespace {

constexpr quint16 AmbientTemp = 12500; // 25.00 degrees
constexpr quint16 AmbientHum = 500;    // 50.0 %RH
// moveToward leaves a process value equal to this unchanged, tick gives it zero output, and
// updateSetValues caps its derived start value one below it.
constexpr quint16 SensorBreak = 65535;

// Removes the run 03 0D 0A from a picture by nudging the last byte.
void avoidTail(QByteArray& pic)
{
    // Each 03 0D 0A found while scanning forward has its 0A changed to 0B; the new byte cannot
    // start another match, so one pass is enough. Only the built-in pictures pass through here:
    // pictures loaded by applyLine are kept exactly as given.
    for (int i = 0; i + 2 < pic.size(); ++i)
        if (pic.at(i) == 0x03 && pic.at(i + 1) == 0x0D && pic.at(i + 2) == 0x0A)
            pic[i + 2] = 0x0B;
}

char rgb332(int r, int g, int b)
{
    // Packs 3 bits of red, 3 of green and 2 of blue: yellow (255,255,0) gives 0xE0 | 0x1C | 0 =
    // 0xFC, and white gives 0xFF.
    return static_cast<char>((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
}

QByteArray hexOf(const QByteArray& b) { return b.toHex(); }

// On a non-number, v receives 0, so callers go only by the returned flag.
bool toInt(const QByteArray& f, int& v)
{
    bool ok = false;
    v = f.toInt(&ok);
    return ok;
}

} // namespace

QByteArray defaultScreenPicture()
{
    // Rows are stored bottom row first; the top 180 rows show eight colour bars,
    // the bottom 60 rows a grey ramp from left to right.
    static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    QByteArray pic(SimDevice::ScreenBytes, '\0');
    for (int row = 0; row < 240; ++row) {
        // Stored row 239 is the top row, so stored rows 60..239 get the bars and rows 0..59 the
        // ramp.
        const int fromTop = 239 - row;
        for (int x = 0; x < 320; ++x) {
            char c;
            if (fromTop < 180) {
                // 320 / 40 = 8, so x / 40 picks bars 0..7, each 40 pixels wide.
                const int* rgb = bars[x / 40];
                c = rgb332(rgb[0], rgb[1], rgb[2]);
            } else {
                // x = 0 gives black and x = 319 gives white.
                const int g = x * 255 / 319;
                c = rgb332(g, g, g);
            }
            pic[row * 320 + x] = c;
        }
    }
    avoidTail(pic);
    return pic;
}

QByteArray defaultLogoPicture()
{
    QByteArray pic(SimDevice::ScreenBytes, '\0');
    for (int row = 0; row < 240; ++row)
        for (int x = 0; x < 320; ++x)
            pic[row * 320 + x] = rgb332(x * 255 / 319, row * 255 / 239, 128);
    avoidTail(pic);
    return pic;
}

// A new device starts from the full default image; clearAll alone gives the all-zero one.
SimDevice::SimDevice(int number) : m_number(number) { resetToDefaults(); }

void SimDevice::clearAll()
{
    // Every block is resized here, so the setters that resetToDefaults calls afterwards always
    // index inside their vectors.
    m_up = QVector<quint16>(UserParams, 0);
    m_rp = QVector<quint16>(RunParams, 0);
    m_td = QVector<QByteArray>(Texts, QByteArray(TextBytes, '\0'));
    m_pd = QVector<quint16>(Patterns * PatternItems, 0);
    m_sd = QVector<quint16>(Patterns * Segments * SegmentItems, 0);
    m_cv = QVector<quint32>(CurrentRows, 0);
    m_screen = QByteArray(ScreenBytes, '\0');
    m_logo = QByteArray(ScreenBytes, '\0');
    m_segSeconds = 0;
    m_runSeconds = 0;
}

void SimDevice::resetToDefaults()
{
    clearAll();
    // Program run, clock 2024-01-01 00:00:00, temperature range -100..200,
    // no bias, one decimal, auto-tuning buttons offered.
    setUserParam(RunMethod, 0);
    const quint16 clock[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        setUserParam(12 + i, clock[i]);
    setUserParam(26, 30000);
    setUserParam(27, 0);
    setUserParam(34, 10000);
    setUserParam(51, 10000);
    setUserParam(DecimalPlacesParam, 1);
    setUserParam(82, 1);

    setRunParam(6, 1);
    setRunParam(7, 1);
    setRunParam(StartPattern, 1);
    setRunParam(StartSegment, 1);
    setRunParam(10, 12500);
    setRunParam(11, 500);
    setRunParam(FixedTempSv, 12500);
    setRunParam(FixedHumSv, 500);
    setRunParam(DecimalsItem, 1);

    for (int i = 1; i <= 8; ++i)
        setText(i, QByteArray("DI ") + QByteArray::number(i));
    setText(9, "QZ415 SIMULATOR");
    for (int p = 1; p <= Patterns; ++p) {
        // Pattern p is named in text p + 11, so pattern 1 gets text 12, "PATTERN 001".
        setText(p + 11, QByteArray("PATTERN ") + QByteArray::number(p).rightJustified(3, '0'));
        // The reset values of a pattern.
        setPatternItem(p, 5, 1);
        setPatternItem(p, 7, 1);
        setPatternItem(p, 8, 1000);
        for (int a = 1; a <= 4; ++a) {
            // a = 1..4 fills items 71, 74, 77 and 80 with 30000, and items 72, 75, 78 and 81 with
            // 100.
            setPatternItem(p, 68 + 3 * a, 30000);
            setPatternItem(p, 69 + 3 * a, 100);
        }
    }
    // Pattern 1: three segments so that a program run shows life.
    struct Seg { quint16 t, h, minutes; };
    const Seg segs[3] = {{15000, 600, 10}, {18000, 800, 20}, {12500, 500, 10}};
    // Item 1 is the segment count that enterSegment and updateSetValues read. enterSegment splits
    // segment item 4 into hours (high byte) and minutes (low byte), so 10 means 10 minutes and
    // this program lasts 40 minutes.
    setPatternItem(1, 1, 3);
    for (int s = 0; s < 3; ++s) {
        setSegmentItem(1, s + 1, 1, segs[s].t);
        setSegmentItem(1, s + 1, 2, segs[s].h);
        setSegmentItem(1, s + 1, 4, segs[s].minutes);
    }

    m_screen = defaultScreenPicture();
    m_logo = defaultLogoPicture();

    // The process rows 2 and 5 start at the ambient values, where an idle tick holds them.
    setCurrentValue(1, AmbientTemp);
    setCurrentValue(2, AmbientTemp);
    setCurrentValue(4, AmbientHum);
    setCurrentValue(5, AmbientHum);
    setCurrentValue(13, 0);
}

quint16 SimDevice::userParam(int n) const { return (n >= 1 && n <= UserParams) ? m_up[n - 1] : 0; }
void SimDevice::setUserParam(int n, quint16 v)
{
    if (n < 1 || n > UserParams)
        return;
    m_up[n - 1] = v;
    // The controller keeps its decimals setting in both blocks.
    if (n == DecimalPlacesParam)
        m_rp[DecimalsItem - 1] = v;
    // A new run method shows in the current values at once, run or not.
    if (n == RunMethod) {
        // Row 13 holds 1 for a fixed run and 0 for a program run; startRun, updateSetValues and
        // tick all branch on it.
        m_cv[13 - 1] = v != 0 ? 1 : 0;
        if (running())
            updateSetValues();
    }
}

quint16 SimDevice::runParam(int n) const { return (n >= 1 && n <= RunParams) ? m_rp[n - 1] : 0; }
void SimDevice::setRunParam(int n, quint16 v)
{
    if (n < 1 || n > RunParams)
        return;
    // Read before the store, so that starts and stops fire only on a change: writing 5 during a
    // run neither restarts the run nor resets its clocks.
    const bool wasRunning = running();
    const quint16 old = m_rp[n - 1];
    m_rp[n - 1] = v;
    if (n == RunState) {
        if (v > 0 && !wasRunning)
            startRun();
        else if (v == 0 && wasRunning)
            stopRun();
    } else if (n == Step) {
        // STEP switched on moves a program run on to its next segment at once.
        if (v > 0 && old == 0 && running() && m_cv[13 - 1] == 0)
            enterSegment(int(m_cv[22 - 1]) + 1);
    } else if (n == DecimalsItem) {
        // Mirrored straight into the user block, so setUserParam's own mirror and its RunMethod
        // handling are not triggered.
        m_up[DecimalPlacesParam - 1] = v;
    }
    // Any run-parameter write during a run refreshes the set rows, so a new FixedTempSv shows at
    // once.
    if (running())
        updateSetValues();
}

QByteArray SimDevice::text(int n) const
{
    return (n >= 1 && n <= Texts) ? m_td[n - 1] : QByteArray(TextBytes, '\0');
}
void SimDevice::setText(int n, const QByteArray& bytes)
{
    if (n < 1 || n > Texts)
        return;
    // Longer input is cut to TextBytes and shorter input is padded with zero bytes, so every
    // stored text has exactly TextBytes bytes.
    QByteArray t = bytes.left(TextBytes);
    t.append(QByteArray(TextBytes - t.size(), '\0'));
    m_td[n - 1] = t;
}

quint16 SimDevice::patternItem(int p, int k) const
{
    if (p < 1 || p > Patterns || k < 1 || k > PatternItems)
        return 0;
    // Items of one pattern are contiguous: pattern p, item k lies at (p-1)*PatternItems + k-1.
    return m_pd[(p - 1) * PatternItems + k - 1];
}
void SimDevice::setPatternItem(int p, int k, quint16 v)
{
    if (p < 1 || p > Patterns || k < 1 || k > PatternItems)
        return;
    m_pd[(p - 1) * PatternItems + k - 1] = v;
}

quint16 SimDevice::segmentItem(int p, int s, int k) const
{
    if (p < 1 || p > Patterns || s < 1 || s > Segments || k < 1 || k > SegmentItems)
        return 0;
    // Segments nest inside patterns in the same way, with items contiguous per segment.
    return m_sd[((p - 1) * Segments + s - 1) * SegmentItems + k - 1];
}
void SimDevice::setSegmentItem(int p, int s, int k, quint16 v)
{
    if (p < 1 || p > Patterns || s < 1 || s > Segments || k < 1 || k > SegmentItems)
        return;
    m_sd[((p - 1) * Segments + s - 1) * SegmentItems + k - 1] = v;
}

namespace {
// Width in bytes of each current-value row 1..27.
const int kCvWidth[SimDevice::CurrentRows] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2,
                                              1, 1, 2, 1, 2, 1, 2, 1, 2, 2, 1, 1, 1};
} // namespace

quint32 SimDevice::currentValue(int row) const
{
    return (row >= 1 && row <= CurrentRows) ? m_cv[row - 1] : 0;
}
void SimDevice::setCurrentValue(int row, quint32 v)
{
    if (row < 1 || row > CurrentRows)
        return;
    // A one-byte row keeps only the low byte, so 300 written to row 13 reads back as 44.
    m_cv[row - 1] = v & (kCvWidth[row - 1] == 1 ? 0xFFu : 0xFFFFu);
}

QByteArray SimDevice::currentValueBytes() const
{
    QByteArray out;
    out.reserve(CurrentBytes);
    // Two-byte rows go high byte first; the widths in the table add up to 45 bytes.
    for (int r = 0; r < CurrentRows; ++r) {
        if (kCvWidth[r] == 2)
            out.append(static_cast<char>(m_cv[r] >> 8));
        out.append(static_cast<char>(m_cv[r] & 0xFF));
    }
    return out;
}

void SimDevice::startRun()
{
    m_runSeconds = 0;
    const bool fixed = userParam(RunMethod) != 0;
    m_cv[13 - 1] = fixed ? 1 : 0;
    if (fixed) {
        m_cv[21 - 1] = 0;
        m_cv[22 - 1] = 0;
        m_segSeconds = 0;
    } else {
        // An out-of-range start pattern falls back to 1, and a start segment below 1 becomes 1; a
        // start segment past the pattern's segment count makes enterSegment stop the run at once.
        int p = runParam(StartPattern);
        if (p < 1 || p > Patterns)
            p = 1;
        m_cv[21 - 1] = quint32(p);
        m_cv[23 - 1] = 1;
        m_cv[24 - 1] = patternItem(p, 5);
        int s = runParam(StartSegment);
        enterSegment(s < 1 ? 1 : s);
    }
    updateSetValues();
}

void SimDevice::stopRun()
{
    m_rp[RunState - 1] = 0;
    m_cv[3 - 1] = 0;
    m_cv[6 - 1] = 0;
    m_cv[27 - 1] = 0;
}

void SimDevice::enterSegment(int segment)
{
    const int p = int(m_cv[21 - 1]);
    const int count = patternItem(p, 1);
    // A pattern whose count is 0 never stops here: its segment row is set and its time stays 0, so
    // tick never advances it.
    if (count > 0 && segment > count) {
        stopRun();
        return;
    }
    m_cv[22 - 1] = quint32(qMax(segment, 1));
    m_segSeconds = 0;
    const quint16 t = count > 0 ? segmentItem(p, segment, 4) : 0;
    // Segment item 4 splits into hours (row 19) and minutes (row 20): 0x010A gives 1 h 10 min,
    // which tick counts as 4200 seconds.
    m_cv[19 - 1] = t >> 8;
    m_cv[20 - 1] = t & 0xFF;
    // The elapsed-time rows 17 and 18 restart with the segment.
    m_cv[17 - 1] = 0;
    m_cv[18 - 1] = 0;
    updateSetValues();
}

void SimDevice::updateSetValues()
{
    if (m_cv[13 - 1] != 0) {
        m_cv[1 - 1] = runParam(FixedTempSv);
        m_cv[4 - 1] = runParam(FixedHumSv);
        return;
    }
    const int p = int(m_cv[21 - 1]);
    const int s = int(m_cv[22 - 1]);
    if (patternItem(p, 1) > 0) {
        m_cv[1 - 1] = segmentItem(p, s, 1);
        m_cv[4 - 1] = segmentItem(p, s, 2);
    } else {
        // A pattern without segments holds its start values.
        m_cv[1 - 1] = quint16(qBound(0, (int(patternItem(p, 8)) - 1000) * 10 + 10000, 65534));
        m_cv[4 - 1] = patternItem(p, 9);
    }
}

quint16 SimDevice::moveToward(quint16 pv, quint16 sv, int step) const
{
    if (pv == SensorBreak)
        return pv; // a broken sensor stays broken until someone mends it
    const int d = int(sv) - int(pv);
    // Moves a quarter of the gap plus one unit, capped at step, so the value lands exactly on
    // target: 12500 toward 15000 with step 200 moves +200, a gap of 3 moves +1, and equal values
    // stay put.
    const int move = qBound(-step, d / 4 + (d > 0 ? 1 : d < 0 ? -1 : 0), step);
    return quint16(int(pv) + move);
}

void SimDevice::tick()
{
    const bool run = running();
    // Indexing from here on is zero-based: m_cv[0] is row 1 (the temperature set value), m_cv[1]
    // is row 2, m_cv[3] is row 4 and m_cv[4] is row 5. While idle, the process drifts back to
    // ambient.
    const quint16 tsv = run ? quint16(m_cv[0]) : AmbientTemp;
    const quint16 hsv = run ? quint16(m_cv[3]) : AmbientHum;
    const quint16 tpv = quint16(m_cv[1]);
    const quint16 hpv = quint16(m_cv[4]);
    m_cv[1] = moveToward(tpv, tsv, 200);
    m_cv[4] = moveToward(hpv, hsv, 20);
    if (!run) {
        m_cv[2] = 0;
        m_cv[5] = 0;
        return;
    }
    // Output in percent x 100, larger while far from the set value.
    auto mv = [](int d, int full) { return quint32(qBound(0, 2000 + d * 8000 / full, 10000)); };
    // A temperature gap of 1000 gives 2000 + 4000 = 6000, a gap of 0 gives 2000, and any gap of
    // -500 or less gives 0.
    m_cv[2] = tpv == SensorBreak ? 0 : mv(int(tsv) - int(tpv), 2000);
    m_cv[5] = hpv == SensorBreak ? 0 : mv(int(hsv) - int(hpv), 200);
    // Segment-state bits: UP, SOAK, DOWN by the way the value moves.
    auto bits = [](int d) { return d > 0 ? 0x8 : d < 0 ? 0x2 : 0x4; };
    // Compares each target with the value after this tick's move, putting temperature in the high
    // nibble and humidity in the low nibble of row 27.
    m_cv[26] = quint32((bits(int(tsv) - int(m_cv[1])) << 4) | bits(int(hsv) - int(m_cv[4])));

    ++m_runSeconds;
    // Rows 14..16 hold the hours, minutes and seconds of the whole run.
    m_cv[13] = quint32(m_runSeconds / 3600);
    m_cv[14] = quint32(m_runSeconds / 60 % 60);
    m_cv[15] = quint32(m_runSeconds % 60);
    // m_cv[12] is row 13: a fixed run or Hold stops the segment clock while the run clock goes on.
    if (m_cv[12] != 0 || runParam(Hold) > 0)
        return;
    ++m_segSeconds;
    m_cv[16] = quint32(m_segSeconds / 3600);
    m_cv[17] = quint32(m_segSeconds / 60 % 60);
    // Rows 19 and 20 are read as hours and minutes; a segment with time 0 never ends by itself.
    const int total = int(m_cv[18]) * 3600 + int(m_cv[19]) * 60;
    if (total > 0 && m_segSeconds >= total)
        enterSegment(int(m_cv[21]) + 1);
}

// Image text, one value per line:
//   dev N
//   up n v       (all 392)        rp n v   (all 17)
//   td n HEX58   (non-empty texts)
//   pd p k v     (all items)      sd p s k v (items that are not 0)
//   scr row HEX640, logo row HEX640 (rows as stored, bottom row first)
//   cv row v     (live values: changed by the running process)
void SimDevice::dump(QByteArray& out) const
{
    // Fields are joined by single spaces, and each line ends with '\n'.
    auto line = [&out](std::initializer_list<QByteArray> fields) {
        bool first = true;
        for (const auto& f : fields) {
            if (!first)
                out.append(' ');
            out.append(f);
            first = false;
        }
        out.append('\n');
    };
    auto num = [](qint64 v) { return QByteArray::number(v); };
    line({"dev", num(m_number)});
    for (int n = 1; n <= UserParams; ++n)
        line({"up", num(n), num(userParam(n))});
    for (int n = 1; n <= RunParams; ++n)
        line({"rp", num(n), num(runParam(n))});
    for (int n = 1; n <= Texts; ++n)
        if (text(n) != QByteArray(TextBytes, '\0'))
            line({"td", num(n), hexOf(text(n))});
    for (int p = 1; p <= Patterns; ++p)
        for (int k = 1; k <= PatternItems; ++k)
            line({"pd", num(p), num(k), num(patternItem(p, k))});
    for (int p = 1; p <= Patterns; ++p)
        for (int s = 1; s <= Segments; ++s)
            for (int k = 1; k <= SegmentItems; ++k)
                if (const quint16 v = segmentItem(p, s, k))
                    line({"sd", num(p), num(s), num(k), num(v)});
    for (int r = 0; r < 240; ++r)
        line({"scr", num(r), hexOf(m_screen.mid(r * 320, 320))});
    for (int r = 0; r < 240; ++r)
        line({"logo", num(r), hexOf(m_logo.mid(r * 320, 320))});
    for (int r = 1; r <= CurrentRows; ++r)
        line({"cv", num(r), num(currentValue(r))});
}

bool SimDevice::applyLine(const QList<QByteArray>& f)
{
    if (f.isEmpty())
        return false;
    const QByteArray& key = f.at(0);
    int a = 0, b = 0, c = 0, v = 0;
    // Parses into v and accepts only 0..65535, the range of one stored item.
    auto word = [&](int idx) { return toInt(f.at(idx), v) && v >= 0 && v <= 65535; };
    if ((key == "up" || key == "rp" || key == "cv") && f.size() == 3) {
        if (!toInt(f.at(1), a) || !word(2))
            return false;
        if (key == "up") {
            if (a < 1 || a > UserParams)
                return false;
            // Written directly rather than through setUserParam, so neither the decimals mirror
            // nor the row 13 update happens; dump lists both blocks, so a full load still ends
            // consistent.
            m_up[a - 1] = quint16(v);
        } else if (key == "rp") {
            if (a < 1 || a > RunParams)
                return false;
            m_rp[a - 1] = quint16(v); // loaded as stored: no run is started by a load
        } else {
            if (a < 1 || a > CurrentRows)
                return false;
            // Goes through setCurrentValue, so one-byte rows are masked just as live values are.
            setCurrentValue(a, quint32(v));
        }
        return true;
    }
    if (key == "td" && f.size() == 3) {
        const QByteArray bytes = QByteArray::fromHex(f.at(2));
        // The length check rejects odd-length or non-hex text, which fromHex would otherwise
        // decode partly or skip.
        if (!toInt(f.at(1), a) || a < 1 || a > Texts || bytes.size() > TextBytes
            || f.at(2).size() != bytes.size() * 2)
            return false;
        setText(a, bytes);
        return true;
    }
    if (key == "pd" && f.size() == 4) {
        if (!toInt(f.at(1), a) || !toInt(f.at(2), b) || !word(3) || a < 1 || a > Patterns || b < 1
            || b > PatternItems)
            return false;
        setPatternItem(a, b, quint16(v));
        return true;
    }
    if (key == "sd" && f.size() == 5) {
        if (!toInt(f.at(1), a) || !toInt(f.at(2), b) || !toInt(f.at(3), c) || !word(4) || a < 1
            || a > Patterns || b < 1 || b > Segments || c < 1 || c > SegmentItems)
            return false;
        setSegmentItem(a, b, c, quint16(v));
        return true;
    }
    if ((key == "scr" || key == "logo") && f.size() == 3) {
        const QByteArray bytes = QByteArray::fromHex(f.at(2));
        // Needs exactly 640 hex digits that decode to 320 bytes; row a replaces bytes
        // a*320..a*320+319 as stored.
        if (!toInt(f.at(1), a) || a < 0 || a >= 240 || bytes.size() != 320 || f.at(2).size() != 640)
            return false;
        (key == "scr" ? m_screen : m_logo).replace(a * 320, 320, bytes);
        return true;
    }
    // Any other key or field count refuses the line.
    return false;
}
