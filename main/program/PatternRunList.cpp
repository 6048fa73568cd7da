/*
 * Builds the run list of one pattern from the store and turns it into the curve the chart draws.
 * build writes one row per segment. curve reads those rows back, adds up their minutes, and pairs
 * each total with the row's set values. curve depends only on the text in columns 3, 4 and 5, so
 * any grid filled the same way draws the same way.
 */
#include "PatternRunList.h"

#include "LeadingNumber.h"
#include "ParameterStore.h"
#include "ProgramModel.h"
#include "Spread.h"

namespace PM = ProgramModel;

namespace PatternRunList {

void setUp(Spread& runList)
{
    runList.resize(5, 0);
    const char* headers[] = {"Pattern", "Segment", "T.SV", "H.SV", "minute"};
    for (int c = 1; c <= 5; ++c)
        runList.setText(c, 0, QString::fromLatin1(headers[c - 1]));
}

void build(Spread& runList, const ParameterStore& store, int pattern)
{
    const bool known = pattern >= 1 && pattern <= PM::Patterns;
    // The stored count is bounded to 0..100; a pattern number outside 1..300 gives no rows.
    const int n = known ? qBound(0, PM::segCount(store, pattern), PM::Segments) : 0;
    runList.setMaxRows(0);
    runList.setMaxRows(n);
    for (int s = 1; s <= n; ++s) {
        const int time = PM::cellValue(PM::segmentItem(store, pattern, s, PM::SegTime));
        runList.setText(2, s, QString::number(s));
        runList.setText(3, s, PM::decode(PM::segmentItem(store, pattern, s, PM::SegTemp), PM::Enc::SegTemp, 2));
        runList.setText(4, s, PM::decode(PM::segmentItem(store, pattern, s, PM::SegHum), PM::Enc::SegHum, 1));
        // Segment time is an hours-and-minutes word; e.g. 258 (1*256+2) becomes 2 + 1*60 = 62
        // minutes.
        runList.setText(5, s, QString::number(PM::lo(time) + PM::hi(time) * 60));
    }
}

Curve curve(const Spread& runList)
{
    Curve c;
    const int n = runList.maxRows();
    c.temperature.reserve(n + 1);
    c.humidity.reserve(n + 1);
    c.temperature.append(QPointF(0, 0));
    c.humidity.append(QPointF(0, 0));
    // The running total is kept in 64 bits, so it stays exact across 100 rows before each point
    // converts it to double.
    qint64 t = 0;
    for (int d = 1; d <= n; ++d) {
        t += PM::cellValue(runList.text(5, d));
        // Each point sits at the minutes summed so far; e.g. rows of 30 and 45 minutes give points
        // at 30 and 75.
        c.temperature.append(QPointF(double(t), Num::Val(runList.text(3, d))));
        c.humidity.append(QPointF(double(t), Num::Val(runList.text(4, d))));
    }
    return c;
}

} // namespace PatternRunList
