#include "PatternChart.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPalette>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kSeriesColor[2] = {QColor(220, 0, 0), QColor(0, 0, 220)};
constexpr int kClearPoints = 300;
// Depth of the 3D view, as shares of the axes' spans.
constexpr double kDepthX = 0.025;
constexpr double kDepthY = 0.05;

// An axis range that holds the values with a little room; never empty.
std::pair<double, double> fitted(double lo, double hi)
{
    if (lo > 0)
        lo = 0;
    if (hi < lo + 1)
        hi = lo + 1;
    const double room = (hi - lo) * 0.05;
    return {lo - (lo < 0 ? room : 0), hi + room};
}
} // namespace

PatternChart::PatternChart(QWidget* parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_axis[0] = new QValueAxis;
    m_axis[1] = new QValueAxis;
    m_axis[2] = new QValueAxis;
    m_chart->addAxis(m_axis[2], Qt::AlignBottom);
    m_chart->addAxis(m_axis[0], Qt::AlignLeft);
    m_chart->addAxis(m_axis[1], Qt::AlignRight);
    for (int i = 0; i < 2; ++i) {
        m_line[i] = new QLineSeries;
        m_bandFront[i] = new QLineSeries(this);
        m_depthLine[i] = new QLineSeries(this);
        m_band[i] = new QAreaSeries(m_bandFront[i], m_depthLine[i]);
        QColor shade = kSeriesColor[i].lighter(170);
        shade.setAlpha(110);
        m_band[i]->setBrush(shade);
        m_band[i]->setPen(QPen(shade.darker(130), 1));
        m_band[i]->setVisible(false);
        QPen pen(kSeriesColor[i], 2);
        m_line[i]->setPen(pen);
        m_chart->addSeries(m_band[i]);
        m_chart->addSeries(m_line[i]);
        const int valueAxis = i;
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(m_band[i]), static_cast<QAbstractSeries*>(m_line[i])}) {
            s->attachAxis(m_axis[2]);
            s->attachAxis(m_axis[valueAxis]);
        }
    }
    // The bands are drawn in the 3D view only and have no legend of their own.
    for (int i = 0; i < 2; ++i)
        for (auto* marker : m_chart->legend()->markers(m_band[i]))
            marker->setVisible(false);
    m_chart->legend()->setAlignment(Qt::AlignTop);
}

PatternChart::~PatternChart() = default;

void PatternChart::ClearPatternChart()
{
    m_chart->setBackgroundBrush(QGuiApplication::palette().color(QPalette::Button));
    PatternRunList::Curve zero;
    // The X values are left as they are: the 300 points stand where the last
    // curve's X values were, the rest at 0.
    for (int i = 0; i < kClearPoints; ++i) {
        const double x = i < m_curve.temperature.size() ? m_curve.temperature[i].x() : 0;
        zero.temperature.append(QPointF(x, 0));
        zero.humidity.append(QPointF(x, 0));
    }
    m_curve = zero;
    redraw();
}

void PatternChart::InitPatternChart()
{
    m_line[0]->setName(QStringLiteral("온도SV"));
    m_line[1]->setName(QStringLiteral("습도SV"));
    m_axis[0]->setTitleText(QStringLiteral("온도(℃)"));
    m_axis[1]->setTitleText(QStringLiteral("습도(%RH)"));
    m_axis[2]->setTitleText(QStringLiteral("시간(분)"));
}

void PatternChart::DrawRunList(const Spread& runList)
{
    setCursor(Qt::WaitCursor);
    draw(PatternRunList::curve(runList));
    unsetCursor();
}

void PatternChart::draw(const PatternRunList::Curve& curve)
{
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
    return series == 0 || series == 1 ? m_line[series]->name() : QString();
}

QString PatternChart::axisTitle(int axis) const
{
    return axis >= 0 && axis <= 2 ? m_axis[axis]->titleText() : QString();
}

void PatternChart::redraw()
{
    const QVector<QPointF>* pts[2] = {&m_curve.temperature, &m_curve.humidity};
    double x0 = 0, x1 = 0;
    std::pair<double, double> y[2];
    for (int i = 0; i < 2; ++i) {
        double lo = 0, hi = 0;
        for (const QPointF& p : *pts[i]) {
            x1 = std::max(x1, p.x());
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        y[i] = fitted(lo, hi);
    }
    x1 = std::max(x1, 1.0);
    // The depth: each series' points moved right and up by a share of the
    // axes, joined to the line by a shaded band.
    const double dx = m_3d ? (x1 - x0) * kDepthX : 0;
    for (int i = 0; i < 2; ++i) {
        const double dy = m_3d ? (y[i].second - y[i].first) * kDepthY : 0;
        m_line[i]->replace(*pts[i]);
        m_bandFront[i]->replace(*pts[i]);
        QVector<QPointF> depth;
        depth.reserve(pts[i]->size());
        for (const QPointF& p : *pts[i])
            depth.append(QPointF(p.x() + dx, p.y() + dy));
        m_depthLine[i]->replace(depth);
        m_band[i]->setVisible(m_3d);
        m_axis[i]->setRange(y[i].first, y[i].second + dy);
    }
    m_axis[2]->setRange(x0, x1 + dx);
}
