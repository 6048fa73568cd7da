#pragma once
// The range a value axis of the chart takes when the user typed no limits for
// it: the data's extremes stay inside the axis ends by a small margin (2 % of
// the data's span), so that a series lying at an extreme is never drawn on the
// axis line or the chart's frame. The axis has five ticks; the range starts at
// a multiple of a round unit (1, 2 or 5 times a power of ten, about an eighth
// of the span) and spans four equal steps of whole units, so that every tick
// falls on a multiple of that unit. Flat data gets one either side, as before.

namespace AxisRange {

struct Range {
    double min = 0;
    double max = 1;
};

// dataMin and dataMax: the lowest and highest value shown on the axis.
Range fit(double dataMin, double dataMax);

} // namespace AxisRange
