/*
 * Turns entry text into 16-bit words and back, formats values and checks entries. word() scales
 * the text with Num::Scaled and refuses any result outside 0..65535; value() reverses it.
 * checked() narrows the bounds to what the encoding carries, then returns the text or the nearer
 * bound, rounded inward by boundText.
 */
#include "ValueEncoding.h"

#include "LeadingNumber.h"
#include "NumberFormat.h"

#include <algorithm>
#include <cmath>

std::optional<quint16> Encoding::word(const QString& text) const
{
    const std::optional<qint64> raw = Num::Scaled(text, scale, offset);
    // Out-of-range words are refused, never wrapped: T "-100.1" gives -10010 + 10000 = -10, so
    // empty.
    if (!raw || *raw < 0 || *raw > 65535)
        return std::nullopt;
    return quint16(*raw);
}

double Encoding::value(qint64 raw) const
{
    // T word 12550 is (12550 - 10000) / 100 = 25.5.
    return double(raw - offset) / std::pow(10.0, scale);
}

namespace ValueEncoding {

int decimalsOf(Format format, int decimalPlaces)
{
    switch (format) {
    case Format::ByDP:
        return std::clamp(decimalPlaces, 0, 2);
    case Format::Fixed1:
        return 1;
    case Format::Fixed2:
        return 2;
    case Format::Plain:
    case Format::Stored:
        return -1;
    // Fixed0 and TwoDigits show no decimals.
    default:
        return 0;
    }
}

QString format(double value, Format format, int decimalPlaces)
{
    switch (format) {
    case Format::Plain:
    case Format::Stored:
        return QString::number(value, 'g', 15);
    case Format::TwoDigits:
        return NumberFormat::fixed(value, 2, 0);
    default:
        return NumberFormat::fixed(value, 1, decimalsOf(format, decimalPlaces));
    }
}

namespace {
// A bound in a format, rounded towards the inside of the range.
QString boundText(double bound, bool isLow, Format f, int decimalPlaces)
{
    const int d = decimalsOf(f, decimalPlaces);
    if (d < 0)
        return format(bound, f, decimalPlaces);
    const double scale = std::pow(10.0, d);
    const double scaled = bound * scale;
    // The 1e-6 slack keeps a bound already exact in the format from moving a step: 99.99 in Fixed1
    // scales to 999.9, floors to 999 and shows 99.9.
    const double inside = isLow ? std::ceil(scaled - 1e-6) : std::floor(scaled + 1e-6);
    return format(inside / scale, f, decimalPlaces);
}
} // namespace

QString checked(const QString& text, const Bounds& bounds, const Encoding& encoding, int decimalPlaces)
{
    const double low = std::max(bounds.low, encoding.lowest());
    const double high = std::min(bounds.high, encoding.highest());
    const double v = LeadingNumber(text).toDouble();
    if (v < low)
        return boundText(low, true, bounds.format, decimalPlaces);
    if (v > high)
        return boundText(high, false, bounds.format, decimalPlaces);
    return text;
}

} // namespace ValueEncoding
