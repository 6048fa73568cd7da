/*
 * Converts between the text entered in the program windows, the raw words the pattern store holds,
 * and the text shown for them. An entry passes through rawOf, which scales its leading number and
 * adds the offset. encode then clamps that value, inRange checks it and clampEntryText rewrites
 * it. decode goes the other way through fixedText. The remaining routines locate pattern and
 * segment items in the store and build the reset request.
 */
#include "ProgramModel.h"

#include "LinkState.h"

#include "ParameterStore.h"

#include "Cp949.h"
#include "LeadingNumber.h"
#include "Spread.h"

#include <limits>

namespace ProgramModel {

namespace {

qint64 pow10(int n)
{
    qint64 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// The raw value of an entry before clamping; a number beyond 64 bits
// counts as beyond either bound by its sign.
qint64 rawOf(const QString& entry, const Encoding& enc)
{
    const LeadingNumber n(entry);
    if (const auto v = n.rounded(enc.scale))
        return *v + enc.offset;
    // With no 64-bit result, only the sign decides: half of the 64-bit limit lies far outside
    // every int range, so it compares below rawMin or above rawMax.
    return n.toDouble() < 0 ? std::numeric_limits<qint64>::min() / 2 : std::numeric_limits<qint64>::max() / 2;
}

// v / 10^scale as text with `decimals` decimals (v in units of 10^-scale),
// the last one rounded half away from zero.
QString fixedText(qint64 v, int scale, int decimals)
{
    // Decimals never exceed the scale, so drop is at least 1.
    decimals = qBound(0, decimals, scale);
    const qint64 drop = pow10(scale - decimals);
    const bool negative = v < 0;
    qint64 a = negative ? -v : v;
    // Rounding works on the magnitude, so both signs round away from zero; e.g. v=-125, scale 2,
    // decimals 1: drop 10, a=(125+5)/10=13, shown as -1.3.
    a = (a + drop / 2) / drop; // half away from zero
    const qint64 unit = pow10(decimals);
    QString text = QString::number(a / unit);
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(a % unit).rightJustified(decimals, QLatin1Char('0'));
    // A value that rounds to zero gets no minus sign: v=-4 at scale 2 with one decimal gives a=0
    // and shows 0.0.
    return negative && a != 0 ? QLatin1Char('-') + text : text;
}

} // namespace

int encode(const QString& entry, const Encoding& enc)
{
    return int(qBound(qint64(enc.rawMin), rawOf(entry, enc), qint64(enc.rawMax)));
}

bool inRange(const QString& entry, const Encoding& enc)
{
    const qint64 raw = rawOf(entry, enc);
    return raw >= enc.rawMin && raw <= enc.rawMax;
}

QString clampEntryText(const QString& entry, const Encoding& enc)
{
    const qint64 raw = rawOf(entry, enc);
    if (raw >= enc.rawMin && raw <= enc.rawMax)
        return entry;
    // The bound that was passed, minus the offset, is written with all of the scale's decimals,
    // then trailing zeros and a bare point are cut; e.g. SegTemp entry 250 gives raw 35000, above
    // 30000, so 20000 at scale 2 becomes 200.00 and then 200.
    QString text = fixedText((raw < enc.rawMin ? enc.rawMin : enc.rawMax) - enc.offset, enc.scale, enc.scale);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

int cellValue(const QString& cell)
{
    return Num::ToInt32(cell);
}

int cellWord(const QString& cell)
{
    const auto v = LeadingNumber(cell).rounded();
    // Only whole numbers 0..65535 count, after rounding; so 12.4 reads as 12, and -3 or 70000 give
    // -1.
    return v && *v >= 0 && *v <= 65535 ? int(*v) : -1;
}

QString decode(const QString& cell, int scale, int offset, int decimals)
{
    const auto v = LeadingNumber(cell).rounded();
    // A cell with no number decodes as word 0, so an offset shows its lowest value; e.g. StartTemp
    // gives (0-1000)/10 = -100.0.
    return fixedText((v ? *v : 0) - offset, scale, decimals);
}

QString fitName(const QString& text)
{
    return Cp949::cutToBytes(text, NameBytes);
}

QString resetValue(int item)
{
    if (item == ItemRepeat || item == ItemStartMode)
        return QStringLiteral("1");
    // 1000 is StartTemp's offset, so this reset reads 0.0.
    if (item == ItemStartTemp)
        return QStringLiteral("1000");
    // Each alarm set value resets to 30000, which AlarmSv shows as 0.00, and each hysteresis
    // resets to 100, which AlarmHys shows as 10.0.
    for (int a = 1; a <= Alarms; ++a) {
        if (item == alarmSvItem(a))
            return QStringLiteral("30000");
        if (item == alarmHysItem(a))
            return QStringLiteral("100");
    }
    return QStringLiteral("0");
}

LinkRequest resetPattern(int pattern)
{
    LinkRequest r = LinkRequest::patternRecordWrite(pattern);
    // All 81 items are given, so the whole record is written; item 1, the segment count, resets to
    // 0.
    for (int k = 1; k <= PatternItems; ++k)
        r.give(StoreGrid::PD, k, pattern, resetValue(k));
    return r;
}

int segCount(const ParameterStore& store, int pattern)
{
    return cellValue(store.shown(StoreGrid::PD, ItemSegCount, pattern));
}

QString patternItem(const ParameterStore& store, int pattern, int item)
{
    return store.shown(StoreGrid::PD, item, pattern);
}

QString segmentItem(const ParameterStore& store, int pattern, int segment, int item)
{
    return store.shown(StoreGrid::SD, sdColumn(segment, item), pattern);
}

} // namespace ProgramModel
