// The range a value axis takes from its data: the extremes inside the ends,
// five ticks on multiples of a round unit.

#include "AxisRange.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AxisRange, KeepsTheExtremesInsideWithTicksOnRoundNumbers)
{
    const struct {
        double low, high; // the data
        double min, max;  // the axis
    } cases[] = {
        {20, 60, 15, 75},       // humidity output at 20, set value at 60
        {0, 90, -10, 110},
        {25, 85.3, 20, 100},
        {-12.5, 3.25, -14, 10},
        {0.2, 0.8, 0.15, 0.95},
        {0, 0, -1, 1},          // flat: one either side
        {60, 20, 15, 75},       // given the other way round
    };
    for (const auto& c : cases) {
        const AxisRange::Range r = AxisRange::fit(c.low, c.high);
        EXPECT_NEAR(r.min, c.min, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(r.max, c.max, 1e-9) << c.low << ".." << c.high;
        const double lowest = std::fmin(c.low, c.high), highest = std::fmax(c.low, c.high);
        EXPECT_LT(r.min, lowest);
        EXPECT_GT(r.max, highest);
        EXPECT_LE(r.max - r.min, 2 * std::fmax(highest - lowest, 1.0)) << "the data fills most of the axis";
    }
}
