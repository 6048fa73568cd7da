/*
 * Wraps a ChartView that shows a pattern curve as two value series, temperature on the left axis
 * and humidity on the right. Each value series also has a depth line and a rung series, shown only
 * in 3D. draw keeps the curve and redraw pushes it into the chart; set3D only redraws when the
 * mode actually changes. ClearPatternChart draws a flat curve of 300 zero points that keeps the
 * last curve's X values.
 */
#include "PatternChart.h"

#include "ChartView.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Number of points in the flat curve drawn by ClearPatternChart.
constexpr int kClearPoints = 300;
const QColor kSeriesColor[2] = {QColor(220, 0, 0), QColor(0, 0, 220)};
// Series of the chart: the two value series, then for each its depth line
// (the points moved back) and the rungs that join each point to its depth.
constexpr int kDepth[2] = {2, 4};
constexpr int kRungs[2] = {3, 5};
// Depth of the 3D view, as shares of the axes' spans.
constexpr double kDepthX = 0.02;
constexpr double kDepthY = 0.04;

// lo and hi start at 0, so the span always takes in 0: X values 10..50 give (0, 50), and an empty
// list gives (0, 0).
std::pair<double, double> span(const QVector<QPointF>& points, bool x)
{
    double lo = 0, hi = 0;
    for (const QPointF& p : points) {
        lo = std::min(lo, x ? p.x() : p.y());
        hi = std::max(hi, x ? p.x() : p.y());
    }
    return {lo, hi};
}
} // namespace

PatternChart::PatternChart(QWidget* parent) : QWidget(parent), m_chart(new ChartView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    m_chart->setCaption(QStringLiteral("그래프"));
    m_chart->setLineWidth(2);
    m_chart->addSeries(QString(), kSeriesColor[0], ChartView::Left);
    m_chart->addSeries(QString(), kSeriesColor[1], ChartView::Right);
    // The order of the addSeries calls fixes the indexes: i = 0 adds series 2 and 3, i = 1 adds 4
    // and 5, matching kDepth and kRungs.
    for (int i = 0; i < 2; ++i) {
        const auto axis = i == 0 ? ChartView::Left : ChartView::Right;
        m_chart->addSeries(QString(), kSeriesColor[i].lighter(160), axis);
        m_chart->addSeries(QString(), QColor(160, 160, 160), axis);
        m_chart->setSeriesVisible(kDepth[i], false);
        m_chart->setSeriesVisible(kRungs[i], false);
    }
}

PatternChart::~PatternChart() = default;

void PatternChart::ClearPatternChart()
{
    m_chart->setBackgroundColor(QGuiApplication::palette().color(QPalette::Button));
    // The X values are left as they are: the 300 points keep the X values of
    // the last curve, the rest stand at 0.
    PatternRunList::Curve zero;
    for (int i = 0; i < kClearPoints; ++i) {
        // A point takes the X of the last curve's temperature point at the same index, or 0 when
        // that curve is shorter.
        const double x = i < m_curve.temperature.size() ? m_curve.temperature[i].x() : 0;
        zero.temperature.append(QPointF(x, 0));
        zero.humidity.append(QPointF(x, 0));
    }
    draw(zero);
}

void PatternChart::InitPatternChart()
{
    m_chart->setSeriesName(0, QStringLiteral("온도SV"));
    m_chart->setSeriesName(1, QStringLiteral("습도SV"));
    m_chart->setAxisTitle(ChartView::Left, QStringLiteral("온도(℃)"));
    m_chart->setAxisTitle(ChartView::Right, QStringLiteral("습도(%RH)"));
    m_chart->setAxisTitle(ChartView::Bottom, QStringLiteral("시간(분)"));
}

void PatternChart::DrawRunList(const Spread& runList)
{
    // The wait cursor is shown while PatternRunList builds the curve from the run list and it is
    // drawn.
    setCursor(Qt::WaitCursor);
    draw(PatternRunList::curve(runList));
    unsetCursor();
}

void PatternChart::draw(const PatternRunList::Curve& curve)
{
    // The curve is kept so that set3D can redraw it and ClearPatternChart can reuse its X values.
    m_curve = curve;
    redraw();
}

void PatternChart::set3D(bool on)
{
    if (m_3d == on)
        return;
    m_3d = on;
    redraw();
}

QString PatternChart::legend(int series) const
{
    // Only the two value series carry a legend; every other index gives an empty text.
    return series == 0 || series == 1 ? m_chart->seriesName(series) : QString();
}

QString PatternChart::axisTitle(int axis) const
{
    static const ChartView::Axis axes[3] = {ChartView::Left, ChartView::Right, ChartView::Bottom};
    return axis >= 0 && axis <= 2 ? m_chart->axisTitle(axes[axis]) : QString();
}

void PatternChart::redraw()
{
    const QVector<QPointF>* pts[2] = {&m_curve.temperature, &m_curve.humidity};
    m_chart->setPoints(0, m_curve.temperature);
    m_chart->setPoints(1, m_curve.humidity);
    m_chart->setThreeD(m_3d);
    const auto xs = span(m_curve.temperature, true);
    // Both depth copies are shifted by the temperature curve's X span, taken as at least 1: X
    // values 0..600 give dx = 12.
    const double dx = std::max(xs.second - xs.first, 1.0) * kDepthX;
    for (int i = 0; i < 2; ++i) {
        m_chart->setSeriesVisible(kDepth[i], m_3d);
        m_chart->setSeriesVisible(kRungs[i], m_3d);
        // With 3D off, the extra series are hidden and also emptied.
        if (!m_3d) {
            m_chart->clearPoints(kDepth[i]);
            m_chart->clearPoints(kRungs[i]);
            continue;
        }
        // Each line gets an oblique copy behind it, joined point by point.
        const auto ys = span(*pts[i], false);
        // Y values 0..100 give dy = 4; a flat curve still gets dy = 0.04.
        const double dy = std::max(ys.second - ys.first, 1.0) * kDepthY;
        QVector<QPointF> depth, rungs;
        for (const QPointF& p : *pts[i]) {
            const QPointF back(p.x() + dx, p.y() + dy);
            depth.append(back);
            // Each point adds three points to the rungs: the point, its back copy, and a point at
            // ChartView::HiddenValue, so n points give 3n rung points.
            rungs << p << back << QPointF(back.x(), ChartView::HiddenValue);
        }
        m_chart->setPoints(kDepth[i], depth);
        m_chart->setPoints(kRungs[i], rungs);
    }
}
