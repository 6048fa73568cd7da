// The chart draws a data file's series as at most a min/max pair per pixel
// column: checked against a brute-force min/max per column of a small file.

#include "ChartView.h"
#include "DataFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

// The points a column must show: its first lowest and first highest value,
// by brute force; columns without a value give an empty set.
std::map<qint64, std::set<std::pair<qint64, double>>> bruteForce(const std::vector<double>& v, double xMin, double xMax,
                                                                  int columns)
{
    std::map<qint64, std::set<std::pair<qint64, double>>> want;
    for (qint64 i = 0; i < qint64(v.size()); ++i) {
        // Indices within one of either end still count. They go to column -1 or to `columns`, so
        // the points just outside the view are expected too. For the view 10.5..40.2, index 10
        // goes to -1, index 41 goes to `columns`, and index 9 is dropped.
        if (i < xMin - 1 || i > xMax + 1)
            continue;
        // The min keeps the last index inside: in the view 0..996 with 100 columns, index 996
        // computes as column 100 and is clamped to 99.
        const qint64 c = i < xMin ? -1 : i > xMax ? columns : std::min<qint64>(columns - 1, qint64((i - xMin) * columns / (xMax - xMin)));
        // Touching the key creates an empty set, so a column whose values are all NaN still
        // appears and counts as a gap below.
        want[c];
    }
    for (auto& [c, points] : want) {
        qint64 lo = -1, hi = -1;
        for (qint64 i = 0; i < qint64(v.size()); ++i) {
            if (i < xMin - 1 || i > xMax + 1 || std::isnan(v[std::size_t(i)]))
                continue;
            const qint64 ci = i < xMin ? -1 : i > xMax ? columns : std::min<qint64>(columns - 1, qint64((i - xMin) * columns / (xMax - xMin)));
            if (ci != c)
                continue;
            // The strict comparisons keep the first index that reaches each extreme. When a
            // column's low and high are the same point, the set holds it once.
            if (lo < 0 || v[std::size_t(i)] < v[std::size_t(lo)])
                lo = i;
            if (hi < 0 || v[std::size_t(i)] > v[std::size_t(hi)])
                hi = i;
        }
        if (lo >= 0) {
            points.insert({lo, v[std::size_t(lo)]});
            points.insert({hi, v[std::size_t(hi)]});
        }
    }
    return want;
}

} // namespace

TEST(ChartDecimation, MinMaxPerColumnOfADataFile)
{
    // 997 lines; the humidity is off (placeholders) on lines 300 to 449.
    QByteArray bytes;
    for (int i = 0; i < 997; ++i) {
        // Every 17th line jumps by 30 so that columns have clear extremes. The humidity cycles
        // through 50..90, and the views on series 3 cross the placeholder lines.
        const double t = 25 + 10 * std::sin(i * 0.37) + (i % 17 == 0 ? 30 : 0);
        const QByteArray h = i >= 300 && i < 450 ? QByteArray("**.*") : QByteArray::number(50 + (i * 7919) % 41);
        bytes += QByteArray::number(i) + "\t2026/12/16\t10:00:00\t" + QByteArray::number(t, 'f', 2) + "\t1\t2\t" + h
                 + "\t3\t4\r\n";
    }
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("D.DAT"));
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    DataFile file;
    ASSERT_TRUE(file.load(path));
    ASSERT_EQ(file.count(), 997);

    struct {
        int series;
        double xMin, xMax;
        int columns;
    } views[] = {{0, 0, 996, 100}, {0, 0, 996, 37}, {3, 0, 996, 120}, {3, 250.5, 520.2, 64}, {0, 10.5, 40.2, 300},
                 {3, 0, 996, 2000}};
    for (const auto& view : views) {
        const float* values = file.series(view.series);
        const std::vector<double> v(values, values + file.count());
        const auto lines = ChartView::decimateValues(values, file.count(), view.xMin, view.xMax, view.columns);
        const auto want = bruteForce(v, view.xMin, view.xMax, view.columns);

        std::set<std::pair<qint64, double>> drawn, expected;
        int drawnCount = 0;
        for (const auto& line : lines)
            for (const QPointF& p : line) {
                // x is truncated to an index, so a drawn point must sit on a whole sample index to
                // match.
                drawn.insert({qint64(p.x()), p.y()});
                ++drawnCount;
            }
        // breaks counts runs of empty columns that lie between columns with points. Empty columns
        // before the first point never set inGap, and those after the last point never reach a
        // non-empty column, so neither end counts. The drawn polylines must number breaks + 1.
        int breaks = 0;
        bool inGap = false, any = false;
        for (const auto& [c, points] : want) {
            expected.insert(points.begin(), points.end());
            if (points.empty()) {
                inGap = any;
            } else {
                breaks += inGap ? 1 : 0;
                inGap = false;
                any = true;
            }
        }
        EXPECT_EQ(drawn, expected) << view.series << " " << view.xMin << ".." << view.xMax << " / " << view.columns;
        EXPECT_EQ(drawnCount, int(drawn.size())); // no point twice
        // Each column, including the two outside ones, adds at most its low and its high.
        EXPECT_LE(drawnCount, 2 * (view.columns + 2));
        EXPECT_EQ(int(lines.size()), breaks + (any ? 1 : 0)) << view.series << " " << view.columns;
    }
}
