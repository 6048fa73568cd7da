#include "LeadingNumber.h"

#include <cmath>
#include <limits>

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
}

LeadingNumber::LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && isBlank(text.at(i)))
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        m_negative = text.at(i) == u'-';
        ++i;
    }
    // Significant digits are kept up to kMaxDigits; past them only whether a
    // dropped digit was nonzero matters (for rounding), so a huge text is
    // scanned but never copied.
    int fractionDigits = 0;
    int droppedIntegerDigits = 0;
    bool anyDigit = false;
    auto take = [&](QChar c, bool fraction) {
        anyDigit = true;
        // Leading zeros are never stored but still move the point: in ".05" the 0 counts as a
        // fraction digit, leaving digits "5" with exponent -2.
        if (m_digits.isEmpty() && c == u'0') {
            if (fraction)
                ++fractionDigits;
            return;
        }
        if (m_digits.size() < kMaxDigits) {
            m_digits += c;
            if (fraction)
                ++fractionDigits;
        } else {
            if (c != u'0')
                m_droppedNonZero = true;
            if (!fraction)
                ++droppedIntegerDigits;
        }
    };
    auto isDigitAt = [&](int at) { return at < n && text.at(at).isDigit() && text.at(at).unicode() < 128; };
    while (isDigitAt(i))
        take(text.at(i++), false);
    if (i < n && text.at(i) == u'.') {
        int j = i + 1;
        while (isDigitAt(j))
            take(text.at(j++), true);
        // The point is consumed only when a digit came before or after it, so "5." ends past the
        // point while a lone "." is no number.
        if (anyDigit)
            i = j;
    }
    if (!anyDigit) {
        m_negative = false;
        return;
    }
    m_found = true;
    int exp = 0;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        int j = i + 1;
        bool expNeg = false;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) {
            expNeg = text.at(j) == u'-';
            ++j;
        }
        // An exponent is taken only when a digit follows the e and its sign; "5e" stops before the
        // e and so is not whole.
        if (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128) {
            long long e = 0;
            while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128) {
                if (e < 100000)
                    e = e * 10 + text.at(j).digitValue();
                ++j;
            }
            exp = int(expNeg ? -e : e);
            i = j;
        }
    }
    int k = i;
    while (k < n && isBlank(text.at(k)))
        ++k;
    m_whole = k == n && start < n;

    // Trace of " -0.050e2 ": digits "50", three fraction digits, exponent 2, so m_exponent = 2 - 3
    // + 0 = -1 and the value is -50e-1 = -5.
    m_exponent = int(qBound(qint64(-1000000), qint64(exp) - fractionDigits + droppedIntegerDigits, qint64(1000000)));
    if (m_digits.isEmpty()) {
        // All digits were zero, as in "-0.00": the result is a plain positive zero.
        m_exponent = 0;
        m_negative = false;
    }
    bool ok = false;
    const QString numText = (m_negative ? QStringLiteral("-") : QString()) + (m_digits.isEmpty() ? QStringLiteral("0") : m_digits)
                            + QStringLiteral("e") + QString::number(m_exponent);
    m_double = numText.toDouble(&ok);
    if (!ok) {
        // Out of a double's range: a number too large saturates, one too
        // small for a double is zero (with its sign), never the other way.
        const bool tooSmall = m_digits.size() + qint64(m_exponent) <= 0;
        const double magnitude = tooSmall ? 0.0 : std::numeric_limits<double>::infinity();
        m_double = m_negative ? -magnitude : magnitude;
    }
}

bool LeadingNumber::integer() const
{
    if (!m_whole || m_droppedNonZero)
        return false;
    if (m_exponent >= 0)
        return true;
    const qsizetype fraction = -qsizetype(m_exponent);
    // Example: "3.00" (digits "300", exponent -2) is an integer, "12.50" is not.
    if (fraction > m_digits.size())
        return false;
    for (qsizetype i = m_digits.size() - fraction; i < m_digits.size(); ++i)
        if (m_digits.at(i) != u'0')
            return false;
    return true;
}

double LeadingNumber::toDouble() const
{
    return m_double;
}

std::optional<qint64> LeadingNumber::rounded(int scale, Tie tie) const
{
    if (m_digits.isEmpty())
        return qint64(0);
    const int k = m_exponent + scale;
    QString intPart;
    QString frac;
    if (k >= 0) {
        // The shifted integer must fit in 18 digits, within qint64, or there is no result.
        if (m_digits.size() + k > 18)
            return std::nullopt;
        intPart = m_digits + QString(k, u'0');
    } else {
        const int cut = int(m_digits.size()) + k;
        // Here the value is below 10 to the power cut, at most 0.1.
        if (cut < 0)
            return qint64(0); // below one half
        if (cut > 0) {
            intPart = m_digits.left(cut);
            frac = m_digits.mid(cut);
        } else {
            frac = QString(-cut, u'0') + m_digits;
        }
        if (intPart.size() > 18)
            return std::nullopt;
    }
    qint64 value = intPart.isEmpty() ? 0 : intPart.toLongLong();
    if (!frac.isEmpty()) {
        const int first = frac.at(0).digitValue();
        bool restNonZero = m_droppedNonZero;
        for (int i = 1; i < frac.size(); ++i)
            if (frac.at(i) != u'0')
                restNonZero = true;
        // Example: 123.45 (digits "12345", exponent -2) at scale 1 gives intPart "1234" and frac
        // "5"; an exact half goes to even and stays 1234, AwayFromZero gives 1235, and any nonzero
        // digit after the 5, kept or dropped, gives 1235.
        if (first > 5 || (first == 5 && (restNonZero || tie == Tie::AwayFromZero || (value % 2) != 0)))
            ++value;
    }
    return m_negative ? -value : value;
}

namespace Num {

double Val(const QString& text)
{
    return LeadingNumber(text).toDouble();
}

int ToInt32(const QString& text, bool* ok)
{
    const auto v = LeadingNumber(text).rounded();
    const bool fits = v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max();
    if (ok)
        *ok = fits;
    return fits ? int(*v) : 0;
}

std::optional<qint64> Scaled(const QString& text, int scale, qint64 offset)
{
    const auto v = LeadingNumber(text).rounded(scale);
    if (!v)
        return std::nullopt;
    return *v + offset;
}

qint64 RoundHalfEven(double value)
{
    // NaN has no integer and gives 0; infinities saturate through the checks below.
    if (std::isnan(value))
        return 0;
    // 2^63 is exact in a double; every double below it converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    if (r >= kLimit)
        return std::numeric_limits<qint64>::max();
    // -2^63 itself converts exactly, so only values below it saturate to the minimum.
    if (r < -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

} // namespace Num
