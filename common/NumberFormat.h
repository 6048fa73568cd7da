#pragma once
// Number texts in the fixed forms the data files and windows use:
// "000.00" means at least three integer digits and exactly two decimals,
// a minus sign ahead of the padded digits (-20.5 -> "-020.50").

#include <QString>

namespace NumberFormat {

// Rounds at `decimals` places, an exact half away from zero, working on the
// value's shortest decimal text so that 25.345 gives 25.35.
QString fixed(double value, int minIntDigits, int decimals);

// Temperature text with 0, 1 or 2 decimals ("0", "0.0", "0.00" forms);
// dp above 2 counts as 2, below 0 as 0.
QString byDecimalPlaces(double value, int dp);

} // namespace NumberFormat
