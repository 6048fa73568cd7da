/*
 * Checks that ChartView thins large series down to what each pixel column can show, and that it
 * draws what it keeps. The free helpers build test data and check each column: the lowest and
 * highest value must survive, with at most two points per column, in x order. The static decimate
 * and decimateValues are called directly. The fixture shows a 640×400 chart for the tests that go
 * through addSeries, the setters, shownPoints, picture and paint. Shared values are appended one
 * by one, and the chart is told with sharedValuesAppended before each read; its output must equal
 * a full decimateValues scan.
 */
#include "ChartView.h"

#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A jagged curve: every column of pixels holds many different values.
QVector<QPointF> jagged(int count)
{
    QVector<QPointF> points;
    // Each value adds a sine of amplitude 50, a sawtooth of step 3 repeating every 7 points, and a
    // drift of 0.001 per point, so exact ties are rare.
    for (int i = 0; i < count; ++i)
        points.append(QPointF(i, std::sin(i * 0.37) * 50 + (i % 7) * 3 + i * 0.001));
    return points;
}

// Every column of xMin..xMax keeps its lowest and highest point, no more than
// those two, and in the order of the data.
void expectMinMaxPerColumn(const QVector<QPointF>& data, const QVector<QPointF>& shown, double xMin, double xMax,
                           int columns)
{
    // For every in-range column, this holds the lowest and highest y of the data, computed
    // independently of ChartView.
    std::map<int, std::pair<double, double>> want; // column -> lowest, highest
    for (const QPointF& p : data) {
        if (p.x() < xMin || p.x() > xMax)
            continue;
        // The column index is scaled from x and clamped so that x == xMax lands in the last
        // column. For example, with 0..999 over 10 columns, x=500 gives 5.005, so column 5; x=999
        // gives 10, clamped to 9.
        const int c = std::min(columns - 1, int((p.x() - xMin) * columns / (xMax - xMin)));
        auto it = want.find(c);
        if (it == want.end())
            want[c] = {p.y(), p.y()};
        else
            it->second = {std::min(it->second.first, p.y()), std::max(it->second.second, p.y())};
    }
    // Collects every shown y by column, using the same mapping, so that extra points in a column
    // are caught.
    std::map<int, std::vector<double>> got;
    for (const QPointF& p : shown) {
        if (p.x() < xMin || p.x() > xMax)
            continue;
        got[std::min(columns - 1, int((p.x() - xMin) * columns / (xMax - xMin)))].push_back(p.y());
    }
    // A column that has data but nothing shown, or the reverse, changes the count.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [c, ys] : got) {
        ASSERT_LE(ys.size(), 2u) << "column " << c;
        // Exact equality: the kept extremes must be the data's own values, not averages or
        // interpolations.
        EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), want[c].first) << "column " << c;
        EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), want[c].second) << "column " << c;
    }
    // The order is checked over the whole output, including points beyond the edges.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x();
    }));
}

TEST(ChartViewDecimate, KeepsTheLowestAndHighestPointOfEachColumn)
{
    struct Case {
        int count;
        double xMin, xMax;
        int columns;
    };
    // There are three cases: 100 points per column; a window inside a longer series with an uneven
    // 37 columns; and 50 points over 400 columns, where most columns are empty.
    for (const Case& c : {Case{1000, 0, 999, 10}, Case{5000, 1000, 2000, 37}, Case{50, 0, 49, 400}}) {
        const QVector<QPointF> data = jagged(c.count);
        const QVector<QPointF> shown = ChartView::decimate(data, c.xMin, c.xMax, c.columns);
        expectMinMaxPerColumn(data, shown, c.xMin, c.xMax, c.columns);
    }
}

TEST(ChartViewDecimate, BeyondTheEdgesKeepsTheLinesThatCrossIn)
{
    const QVector<QPointF> data = jagged(1000);
    const QVector<QPointF> shown = ChartView::decimate(data, 400, 600, 20);
    // The last point before the range and the first after it are drawn.
    EXPECT_TRUE(shown.contains(data[399]));
    EXPECT_TRUE(shown.contains(data[601]));
    // The output is bounded by two points for each of the 20 columns, plus a few beyond the edges.
    EXPECT_LE(shown.size(), 2 * 20 + 4);
}

// A value of a series that grows at its end: hidden stretches, a few not
// finite values and many repeated values (ties).
double grownValue(std::size_t k)
{
    // The first six of every 50 values are hidden. The hidden check runs first, so k=100 (100 % 97
    // == 3) is hidden, not NaN. Rounding to integers gives many ties.
    if (k % 50 < 6)
        return ChartView::HiddenValue;
    if (k % 97 == 3)
        return std::nan("");
    return std::round(std::sin(double(k) * 0.37) * 20 + double(k % 7));
}

TEST(ChartViewDecimate, BlocksKeptWhileValuesGrowGiveTheLinesOfAFullScan)
{
    std::vector<double> values;
    // These extremes are carried across every growth step below, not rebuilt.
    ValueExtremes extremes;
    struct View {
        double from, to; // parts of the values' count
        int columns;
    };
    // Batches of mixed sizes are followed by many single appends, so the extremes are updated both
    // in bulk and one value at a time.
    for (int added : {1, 7, 8, 9, 100, 1000, 3000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) {
        const std::int64_t from = std::int64_t(values.size());
        for (int i = 0; i < added; ++i)
            values.push_back(grownValue(values.size()));
        // The call is given the index of the first value appended in this step.
        extremes.update(values, from);
        const double n = double(values.size());
        for (const View& v : {View{0, 1, 1186}, View{0, 1, 37}, View{0, 1, 1}, View{0.33, 0.8, 64},
                              View{-0.01, 1.01, 3000}}) {
            // The views are given as fractions of the current count. For example, with n=10, view
            // 0.33..0.8 gives 3.8..8. The last view reaches slightly past both ends.
            const double xMin = v.from * n + 0.5, xMax = v.to * n;
            // Decimating with the kept extremes must give exactly the same lines as a full scan
            // without them.
            EXPECT_EQ(ChartView::decimateValues(values, xMin, xMax, v.columns, &extremes),
                      ChartView::decimateValues(values, xMin, xMax, v.columns))
                << n << " values, " << xMin << ".." << xMax << " in " << v.columns << " columns";
        }
    }
}

class ChartViewTest : public ::testing::Test {
protected:
    std::unique_ptr<ChartView> chart = std::make_unique<ChartView>();

    void SetUp() override
    {
        chart->resize(640, 400);
        chart->show();
        // Tests that measure pixel columns or paint need the widget actually exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    }
};

TEST_F(ChartViewTest, ManyPointsDrawDecimatedAndStayWhole)
{
    const int s = chart->addSeries("온도PV", Qt::red);
    const QVector<QPointF> data = jagged(100000);
    chart->setPoints(s, data);
    const QVector<QPointF> shown = chart->shownPoints(s);
    const int columns = chart->pixelColumns();
    ASSERT_GT(columns, 10);
    // The stored points stay whole; only shownPoints is thinned.
    EXPECT_EQ(chart->points(s), data);
    EXPECT_EQ(chart->axisMin(ChartView::Bottom), 0);
    EXPECT_EQ(chart->axisMax(ChartView::Bottom), 99999);
    expectMinMaxPerColumn(data, shown, 0, 99999, columns);

    // Zooming into a part draws that part with the same care.
    chart->setAxisRange(ChartView::Bottom, 20000, 20500);
    // The column check runs again on the zoomed range, with the pixel count read afresh.
    expectMinMaxPerColumn(data, chart->shownPoints(s), 20000, 20500, chart->pixelColumns());
}

TEST_F(ChartViewTest, SharedValuesGrowingOneByOneDrawLikeAFullDecimation)
{
    const int s = chart->addSeries("온도PV", QColor(255, 0, 0));
    chart->setLegendVisible(false);
    auto values = std::make_shared<std::vector<double>>();
    chart->setSharedValues(s, values);
    // Each pass appends one value, tells the chart its index (n-1), and widens the bottom axis to
    // 0..n before reading.
    for (int n = 1; n <= 3000; ++n) {
        values->push_back(grownValue(values->size()));
        chart->sharedValuesAppended(s, n - 1);
        chart->setAxisRange(ChartView::Bottom, 0, n);
        const QVector<QPointF> shown = chart->shownPoints(s);
        QVector<QPointF> want;
        // decimateValues returns separate lines; joined, they must equal the chart's flat
        // shownPoints.
        for (const QVector<QPointF>& line : ChartView::decimateValues(*values, 0, n, chart->pixelColumns()))
            want += line;
        ASSERT_EQ(shown, want) << n;
    }
    const QImage picture = chart->picture().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += picture.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    // Only pure red is counted; the legend was hidden so its swatch cannot add red. More red
    // pixels than columns means a line was drawn.
    EXPECT_GT(red, chart->pixelColumns());
}

TEST_F(ChartViewTest, HiddenValuesBreakTheLine)
{
    const int s = chart->addSeries("습도PV", Qt::blue);
    chart->setValues(s, {10, 20, ChartView::HiddenValue, 40, 50});
    // The hidden value at index 2 is left out, and the x of each point stays its index.
    EXPECT_EQ(chart->shownPoints(s), QVector<QPointF>({{0, 10}, {1, 20}, {3, 40}, {4, 50}}));
    EXPECT_DOUBLE_EQ(chart->axisMax(ChartView::Left), 50);
    // The hidden value must not stretch the value axis.
    EXPECT_LT(chart->axisMax(ChartView::Left), 1e6);
}

TEST_F(ChartViewTest, TwoValueAxesScaleTheirOwnSeries)
{
    const int t = chart->addSeries("온도SV", Qt::magenta, ChartView::Left);
    const int h = chart->addSeries("습도SV", Qt::darkGreen, ChartView::Left);
    // The series is added on Left, then moved, so the move itself is what is tested.
    chart->setSeriesAxis(h, ChartView::Right);
    chart->setAxisTitle(ChartView::Left, "온도(℃)");
    chart->setAxisTitle(ChartView::Right, "습도(%RH)");
    chart->setPoints(t, {{0, -40}, {30, 150}});
    chart->setPoints(h, {{0, 0.2}, {30, 0.8}});
    // The result is unused; the axes are read after this call.
    chart->shownPoints(t);
    EXPECT_LE(chart->axisMin(ChartView::Left), -40);
    EXPECT_GE(chart->axisMax(ChartView::Left), 150);
    EXPECT_LE(chart->axisMin(ChartView::Right), 0.2);
    EXPECT_GE(chart->axisMax(ChartView::Right), 0.8);
    // The right axis must fit only its own 0.2..0.8 series, not the left's range up to 150.
    EXPECT_LT(chart->axisMax(ChartView::Right), 10);

    // A limit set on the right axis leaves the left one fitted to its data.
    chart->setAxisRange(ChartView::Right, 0, 1);
    chart->setPoints(t, {{0, 0}, {30, 80}});
    chart->shownPoints(t);
    // The range set on the right axis is kept, while the left axis refits to the new data 0..80.
    EXPECT_EQ(chart->axisMin(ChartView::Right), 0);
    EXPECT_EQ(chart->axisMax(ChartView::Right), 1);
    EXPECT_LT(chart->axisMin(ChartView::Left), 1);
    EXPECT_LT(chart->axisMax(ChartView::Left), 150);
    EXPECT_EQ(chart->seriesAxis(h), ChartView::Right);
    EXPECT_EQ(chart->axisTitle(ChartView::Right), "습도(%RH)");
}

TEST_F(ChartViewTest, ALoneSampleShowsAsAPoint)
{
    // One valid sample between hidden ones: as the chart's own series and as
    // shared values. The other series fixes the value axis.
    const double H = ChartView::HiddenValue;
    // A lone value between hidden ones, and a series of a single value.
    const std::vector<double> cases[] = {{H, H, 50, H, H}, {50}}; // a lone value; a one-line file
    // Even k uses the chart's own series and odd k uses shared values, with case k/2.
    for (int k = 0; k < 4; ++k) {
        const bool shared = k % 2 == 1;
        const std::vector<double>& values = cases[k / 2];
        // A fresh chart on each pass, so no state carries over between cases.
        chart = std::make_unique<ChartView>();
        chart->resize(640, 400);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        chart->setLegendVisible(false);
        const int s = chart->addSeries("온도PV", QColor(255, 0, 0));
        const int other = chart->addSeries("습도PV", QColor(0, 0, 255));
        // The other series has as many hidden values as the case, then 0 and 100. For five values
        // it has seven entries, fixing the value axis at 0..100.
        chart->setValues(other, QVector<double>(qsizetype(values.size()), H) << 0 << 100);
        chart->setAxisRange(ChartView::Bottom, 0, 4);
        if (shared)
            chart->setSharedValues(s, std::make_shared<const std::vector<double>>(values));
        else
            chart->setValues(s, QVector<double>(values.begin(), values.end()));
        const QImage picture = chart->picture().toImage();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                red += picture.pixelColor(x, y) == QColor(255, 0, 0);
        // At least four red pixels: a single sample must show as a visible mark, not vanish for
        // lack of a segment.
        EXPECT_GE(red, 4) << (shared ? "shared " : "own series ") << values.size();
    }
}

TEST_F(ChartViewTest, PictureAndPrintShowTheSeries)
{
    const int s = chart->addSeries("온도PV", QColor(255, 0, 0));
    chart->setLegendVisible(false);
    chart->setLineWidth(2);
    chart->setValues(s, {0, 100, 0, 100});
    chart->setXLabels({"12:00:00", "12:00:01", "12:00:02", "12:00:03"});
    auto hasRed = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 0, 0))
                    return true;
        return false;
    };
    // The widget's own rendering is checked first, then painting onto an external page.
    const QPixmap picture = chart->picture();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(hasRed(picture.toImage()));

    QImage page(800, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    chart->paint(&painter, QRectF(0, 0, 800, 500));
    painter.end();
    EXPECT_TRUE(hasRed(page));

    // A printout of other proportions than the chart on screen is filled
    // whole: the series runs from near its left edge to near its right edge.
    for (const QSize size : {QSize(1600, 300), QSize(300, 900)}) {
        QImage wide(size, QImage::Format_ARGB32);
        wide.fill(Qt::transparent);
        QPainter p(&wide);
        chart->paint(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
        // The bounds start inverted, so if no red is found, all four checks below fail.
        int first = size.width(), last = -1, top = size.height(), bottom = -1;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (wide.pixelColor(x, y) == QColor(255, 0, 0)) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        EXPECT_LT(first, size.width() / 3) << size.width();
        EXPECT_GT(last, size.width() * 2 / 3) << size.width();
        EXPECT_LT(top, size.height() / 3) << size.height();
        EXPECT_GT(bottom, size.height() * 2 / 3) << size.height();
    }
    // Painting to other sizes must not leave the on-screen chart changed.
    EXPECT_TRUE(hasRed(chart->picture().toImage())) << "the chart on screen is back";
}

} // namespace
