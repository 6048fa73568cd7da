/*
 * Implements the entry rules: the run screen's fixed Rule constants, the clamp when an entry ends,
 * the clamp and scaling on commit, and the display forms of stored raw words.
 */
#include "RunEntry.h"

#include "LeadingNumber.h"
#include "NumberFormat.h"
#include "Spread.h"

#include <algorithm>
#include <cmath>

namespace RunEntry {

namespace {
qint64 scaledBound(double bound, const Rule& r)
{
    // TemperatureSV: -100 x 100 + 10000 gives 0, and 200 gives 30000.
    return Num::RoundHalfEven(bound * std::pow(10.0, r.scale)) + r.offset;
}
} // namespace

qint64 Rule::lowWord() const { return scaledBound(low, *this); }
qint64 Rule::highWord() const { return scaledBound(high, *this); }

const Rule& TemperatureSV()
{
    static const Rule r{-100, 200, QStringLiteral("-100"), QStringLiteral("200"), 2, 10000};
    return r;
}
const Rule& HumiditySV()
{
    static const Rule r{0, 100, QStringLiteral("0"), QStringLiteral("100"), 1, 0};
    return r;
}
const Rule& PidGroup()
{
    static const Rule r{1, 16, QStringLiteral("1"), QStringLiteral("16"), 0, 0};
    return r;
}
const Rule& StartPattern()
{
    static const Rule r{1, 300, QStringLiteral("1"), QStringLiteral("300"), 0, 0};
    return r;
}
const Rule& StartSegment()
{
    static const Rule r{1, 100, QStringLiteral("1"), QStringLiteral("100"), 0, 0};
    return r;
}
const Rule& GraphPeriod()
{
    // Scale 3 turns seconds into milliseconds: 1 gives 1000, 60 gives 60000.
    static const Rule r{1, 60, QStringLiteral("1"), QStringLiteral("60"), 3, 0};
    return r;
}

QString clampOnChange(const QString& text, const Rule& rule)
{
    QString out = text;
    // The low check runs first, then the high check on the result.
    if (Num::Val(out) < rule.low)
        out = rule.lowText;
    if (Num::Val(out) > rule.high)
        out = rule.highText;
    return out;
}

std::optional<qint64> commitWord(const QString& text, const Rule& rule)
{
    const LeadingNumber n(text);
    if (!n.found())
        return std::nullopt;
    const double v = n.toDouble();
    // A value at or beyond a bound sends that bound's word directly, e.g. "250" under
    // TemperatureSV sends 30000.
    if (v <= rule.low)
        return rule.lowWord();
    if (v >= rule.high)
        return rule.highWord();
    const std::optional<qint64> scaled = n.rounded(rule.scale);
    if (!scaled)
        return v < 0 ? rule.lowWord() : rule.highWord();
    // The final clamp keeps a rounded value inside the bound words.
    return std::clamp(*scaled + rule.offset, rule.lowWord(), rule.highWord());
}

std::array<quint8, 2> wordBytes(qint64 word)
{
    // Words saturate: -5 becomes 0x0000 and 70000 becomes 0xFFFF, while 30000 splits into {0x75,
    // 0x30}.
    const quint16 w = quint16(std::clamp<qint64>(word, 0, 65535));
    return {quint8(w >> 8), quint8(w & 0xFF)};
}

qint64 cell(const Spread& grid, int col, int row) { return cellValue(grid.text(col, row)); }

qint64 cellValue(const QString& text) { return LeadingNumber(text).rounded().value_or(0); }

// A raw value of 12550 gives 25.5 degrees.
double temperature(qint64 raw) { return double(raw - 10000) / 100.0; }

QString humidityText(qint64 raw) { return NumberFormat::fixed(double(raw) / 10.0, 1, 1); }

QString outputText(qint64 raw) { return NumberFormat::fixed(double(raw) / 100.0, 1, 2); }

QString padded(qint64 value, int digits)
{
    // The sign is kept out of the padding, e.g. padded(-7, 3) gives "-007".
    const QString d = QString::number(value < 0 ? -value : value).rightJustified(digits, u'0');
    return value < 0 ? QStringLiteral("-") + d : d;
}

} // namespace RunEntry
