#include "AxisRange.h"

#include <algorithm>
#include <cmath>

namespace AxisRange {

Range fit(double dataMin, double dataMax)
{
    if (!std::isfinite(dataMin) || !std::isfinite(dataMax))
        return {};
    if (dataMax < dataMin)
        std::swap(dataMin, dataMax);
    const double span = dataMax - dataMin;
    if (!(span > 0))
        return {dataMin - 1, dataMax + 1};
    const double low = dataMin - span * 0.02;
    const double high = dataMax + span * 0.02;
    // The unit: the largest of 1, 2 and 5 times a power of ten within an eighth of the span.
    const double target = (high - low) / 8;
    double unit = std::pow(10.0, std::floor(std::log10(target)));
    if (5 * unit <= target)
        unit *= 5;
    else if (2 * unit <= target)
        unit *= 2;
    const double min = std::floor(low / unit) * unit;
    const double units = std::ceil((high - min) / (4 * unit)); // per step
    return {min, min + 4 * units * unit};
}

} // namespace AxisRange
