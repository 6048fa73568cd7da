/*
 * Fixed-form number texts: fixed rounds through LeadingNumber's exact decimal and pads the digits,
 * and byDecimalPlaces clamps the decimal count to 0..2 before calling it.
 */
#include "NumberFormat.h"

#include "LeadingNumber.h"

namespace NumberFormat {

QString fixed(double value, int minIntDigits, int decimals)
{
    const LeadingNumber n(QString::number(value, 'g', 15));
    const qint64 scaled = n.rounded(decimals, LeadingNumber::Tie::AwayFromZero).value_or(0);
    const bool negative = scaled < 0;
    // For example, -20.5 with 3 and 2 gives scaled -2050, then digits "02050", then "-" + "020" +
    // "." + "50".
    const QString digits = QString::number(negative ? -scaled : scaled).rightJustified(minIntDigits + decimals, u'0');
    QString out = negative ? QStringLiteral("-") : QString();
    out += digits.left(digits.size() - decimals);
    if (decimals > 0)
        out += u'.' + digits.right(decimals);
    return out;
}

QString byDecimalPlaces(double value, int dp)
{
    if (dp > 2)
        dp = 2;
    if (dp < 0)
        dp = 0;
    return fixed(value, 1, dp);
}

} // namespace NumberFormat
