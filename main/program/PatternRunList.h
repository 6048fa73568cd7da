#pragma once
// The run list of the pattern graph: one row per segment of a pattern, with
// its temperature and humidity set values as shown and its time in minutes,
// and the curve drawn from it: the origin, then one point per segment at the
// cumulative minutes with that segment's set values.

#include <QPointF>
#include <QVector>

class ParameterStore;
class Spread;

namespace PatternRunList {

// Run-list columns: 1 "Pattern" (not filled), 2 "Segment", 3 "T.SV",
// 4 "H.SV", 5 "minute".
void setUp(Spread& runList);
// Rebuilds the run list from pattern p of the store (p outside 1..300 or a
// count of 0: no rows). Empty cells read as 0.
void build(Spread& runList, const ParameterStore& store, int pattern);

struct Curve {
    QVector<QPointF> temperature; // series 0
    QVector<QPointF> humidity;    // series 1
};
// The points drawn from a run list: (0, 0), then for each row the cumulative
// minutes (each row's minutes read as a number, rounded) and its set values.
Curve curve(const Spread& runList);

} // namespace PatternRunList
