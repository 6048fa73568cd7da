/*
 * Wraps a Qt Charts chart in a widget that plots numbered series against one bottom axis and a
 * left or right value axis, with a scroll bar under it. A series holds either its own points,
 * split at hidden values and drawn as QLineSeries pieces, or shared double or float values at x =
 * index, decimated into lines that LinesItem paints straight into the plot area. Setters only mark
 * the view dirty, and scheduleUpdate merges them into one queued updateNow. That call applies the
 * axis ranges unless the user has zoomed, decimates each series to the plot's pixel columns (long
 * float series on threads), rebuilds the bottom labels and syncs the scroll bar. m_applying marks
 * range changes made here, so axisRangeChanged ignores them.
 */
#include "ChartView.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

namespace {

// The scroll bar runs 0..ScrollSteps; its value is the position of the shown window within the
// part of the data that does not fit, so 500 puts it halfway.
constexpr int ScrollSteps = 1000;
// At most one bottom label per this many pixels, and at least two: a plot 800 pixels wide gets up
// to 10.
constexpr int PixelsPerLabel = 80;
constexpr qint64 ParallelValues = 1 << 20; // series of floats at least this long are drawn side by side

// 1, 2 or 5 times a power of ten, at least raw.
double niceStep(double raw)
{
    // Zero, negative or NaN input falls back to a step of 1.
    if (!(raw > 0))
        return 1;
    // Example: raw 37 gives power 10, and the first multiple reaching it is 5 * 10 = 50; raw 0.3
    // gives 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

} // namespace

// Draws the lines of the series held as shared values straight into the plot
// area. A line series of the chart would also work out the outline of its
// whole line at each change, which costs more than drawing it.
class ChartView::LinesItem : public QGraphicsItem {
public:
    // Parented to the chart, so its coordinates are the chart's own, the ones plotArea() is given
    // in.
    explicit LinesItem(ChartView* view) : QGraphicsItem(view->m_chart), m_view(view)
    {
        setZValue(4); // where the chart puts its series: over the grid, under the legend
    }
    // Only the plot area is repainted for this item.
    QRectF boundingRect() const override { return m_area; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        m_view->paintSharedLines(painter);
    }
    void setArea(const QRectF& area)
    {
        if (area == m_area)
            return;
        // The scene must be told before the bounding rectangle changes, or it keeps the old area
        // indexed.
        prepareGeometryChange();
        m_area = area;
    }

private:
    ChartView* m_view;
    QRectF m_area;
};

// NaN, infinities and any value of magnitude 1e300 or more mark gaps: they break a line and are
// left out of every range.
bool ChartView::isHiddenValue(double y) { return !std::isfinite(y) || std::fabs(y) >= 1e300; }

ChartView::ChartView(QWidget* parent)
    : QWidget(parent)
    , m_chart(new QChart)
    , m_view(new QChartView(m_chart, this))
    , m_scrollBar(new QScrollBar(Qt::Horizontal, this))
    , m_bottom(new QCategoryAxis)
    , m_left(new QValueAxis)
    , m_right(new QValueAxis)
    , m_niceAxis(new QValueAxis(this))
    , m_lines(new LinesItem(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_scrollBar);
    // Stays hidden until setScrollBarVisible turns it on.
    m_scrollBar->hide();
    m_view->setRenderHint(QPainter::Antialiasing, false);
    // Right-clicks and the release that ends a rubber-band zoom are caught on the viewport in
    // eventFilter.
    m_view->viewport()->installEventFilter(this);

    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_bottom, Qt::AlignBottom);
    m_chart->addAxis(m_left, Qt::AlignLeft);
    m_chart->addAxis(m_right, Qt::AlignRight);
    m_right->setVisible(false);
    // QCategoryAxis is a QValueAxis, so all three axes report range changes, including the chart's
    // own zoom, to axisRangeChanged.
    connect(m_bottom, &QValueAxis::rangeChanged, this, &ChartView::axisRangeChanged);
    connect(m_left, &QValueAxis::rangeChanged, this, &ChartView::axisRangeChanged);
    connect(m_right, &QValueAxis::rangeChanged, this, &ChartView::axisRangeChanged);
    // A new width changes the pixel columns the series are decimated to.
    connect(m_chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        m_lines->setArea(area);
        if (pixelColumns() != m_drawnColumns)
            scheduleUpdate();
    });
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // updateScrollBar sets the value while m_applying is set, so only a user's move pans.
        if (m_applying)
            return;
        double dMin = 0, dMax = 0;
        if (!dataRange(Bottom, dMin, dMax))
            return;
        const double width = m_bottom->max() - m_bottom->min();
        // The value spreads the window over the data that does not fit: data 0..999, a width of
        // 100 and value 500 give 449.5..549.5. The pan counts as a zoom, so updateNow keeps this
        // range.
        const double start = dMin + (dMax - dMin - width) * value / ScrollSteps;
        m_zoomed = true;
        setRangeOf(Bottom, start, start + width);
        scheduleUpdate();
    });
    setBackgroundColor(m_background);
    scheduleUpdate();
}

ChartView::~ChartView() = default;

void ChartView::setCaption(const QString& caption)
{
    setAccessibleName(caption);
    m_view->setAccessibleName(caption);
}

int ChartView::addSeries(const QString& name, const QColor& color, Axis valueAxis)
{
    m_series.push_back(Series());
    Series& series = m_series.back();
    series.name = name;
    series.color = color;
    series.axis = valueAxis == Right ? Right : Left;
    // Each series starts with one piece, and setPieces relies on piece 0 existing.
    newPiece(series);
    updateRightAxis();
    scheduleUpdate();
    // The returned index is the s that every other per-series method takes.
    return seriesCount() - 1;
}

QLineSeries* ChartView::newPiece(Series& series)
{
    auto* piece = new QLineSeries;
    m_chart->addSeries(piece);
    piece->attachAxis(m_bottom);
    piece->attachAxis(series.axis == Right ? m_right : m_left);
    series.pieces.push_back(piece);
    styleSeries(series);
    return piece;
}

void ChartView::styleSeries(Series& series)
{
    QPen pen(series.color);
    pen.setWidth(m_lineWidth);
    // All pieces of a series carry the same name, colour and visibility, so the breaks at hidden
    // values do not show as separate series.
    for (size_t i = 0; i < series.pieces.size(); ++i) {
        QLineSeries* piece = series.pieces[i];
        piece->setName(series.name);
        piece->setPen(pen);
        piece->setVisible(series.visible);
        // Only the first piece of a named series has a legend entry.
        for (QLegendMarker* marker : m_chart->legend()->markers(piece))
            marker->setVisible(i == 0 && series.visible && !series.name.isEmpty());
    }
    // LinesItem paints shared-value lines with the series' colour and width, so it is repainted
    // too.
    m_lines->update();
}

void ChartView::setSeriesName(int s, const QString& name)
{
    m_series.at(s).name = name;
    styleSeries(m_series[s]);
}

QString ChartView::seriesName(int s) const { return m_series.at(s).name; }

void ChartView::setSeriesColor(int s, const QColor& color)
{
    m_series.at(s).color = color;
    styleSeries(m_series[s]);
}

QColor ChartView::seriesColor(int s) const { return m_series.at(s).color; }

void ChartView::setSeriesAxis(int s, Axis valueAxis)
{
    Series& series = m_series.at(s);
    // Any axis other than Right means Left, as in addSeries.
    const Axis axis = valueAxis == Right ? Right : Left;
    if (series.axis == axis)
        return;
    for (QLineSeries* piece : series.pieces) {
        piece->detachAxis(series.axis == Right ? m_right : m_left);
        piece->attachAxis(axis == Right ? m_right : m_left);
    }
    series.axis = axis;
    // The right axis is shown as long as a series uses it or it has a title.
    updateRightAxis();
    scheduleUpdate();
}

ChartView::Axis ChartView::seriesAxis(int s) const { return m_series.at(s).axis; }

void ChartView::setSeriesVisible(int s, bool visible)
{
    m_series.at(s).visible = visible;
    styleSeries(m_series[s]);
    scheduleUpdate();
}

bool ChartView::isSeriesVisible(int s) const { return m_series.at(s).visible; }

void ChartView::setLineWidth(int pixels)
{
    // Widths below 1 become 1.
    m_lineWidth = qMax(1, pixels);
    for (Series& series : m_series)
        styleSeries(series);
}

void ChartView::setPoints(int s, const QVector<QPointF>& points)
{
    m_series.at(s).data = points;
    // drawSeries prefers shared values over points, so both shared sources are dropped for the
    // points to show.
    m_series[s].shared.reset();
    m_series[s].floats.reset();
    scheduleUpdate();
}

void ChartView::setSharedValues(int s, std::shared_ptr<const std::vector<double>> values)
{
    Series& series = m_series.at(s);
    series.data.clear();
    series.sharedAny = false;
    series.shared = std::move(values);
    series.floats.reset();
    // The block extremes belong to the old values; they are rebuilt only when values are appended
    // later.
    series.extremes.clear();
    // Called from 0 with no blocks, so only the value range is worked out, over the whole vector.
    sharedValuesAppended(s, 0);
}

void ChartView::sharedValuesAppended(int s, qint64 from)
{
    Series& series = m_series.at(s);
    if (series.shared) {
        const std::vector<double>& values = *series.shared;
        // Blocks are kept for values that grow (a live graph); values given
        // once (a data file) are looked at one by one when they are drawn.
        if (from > 0 || !series.extremes.isEmpty())
            series.extremes.update(values, from);
        // The min and max are only widened over the values from `from` on, so earlier values are
        // taken as unchanged. For example, after 1 and 5, appending 9 from index 2 makes the max
        // 9.
        for (size_t i = size_t(qMax<qint64>(0, from)); i < values.size(); ++i) {
            const double v = values[i];
            if (isHiddenValue(v))
                continue;
            if (!series.sharedAny || v < series.sharedMin)
                series.sharedMin = v;
            if (!series.sharedAny || v > series.sharedMax)
                series.sharedMax = v;
            series.sharedAny = true;
        }
    }
    scheduleUpdate();
}

void ChartView::setSharedValues(int s, std::shared_ptr<const float> values, qint64 count, double min, double max)
{
    Series& series = m_series.at(s);
    series.data.clear();
    series.shared.reset();
    series.extremes.clear();
    series.floats = std::move(values);
    series.floatCount = series.floats ? qMax<qint64>(0, count) : 0;
    // The value range is taken as given, not scanned. A null pointer or a negative count means no
    // values, and min above max leaves the series out of the value axes' automatic range.
    series.sharedAny = series.floatCount > 0 && min <= max;
    series.sharedMin = series.sharedAny ? min : 0;
    series.sharedMax = series.sharedAny ? max : 0;
    scheduleUpdate();
}

void ChartView::setValues(int s, const QVector<double>& values)
{
    QVector<QPointF> points;
    points.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        points.append(QPointF(i, values[i]));
    setPoints(s, points);
}

void ChartView::appendPoint(int s, const QPointF& point)
{
    m_series.at(s).data.append(point);
    m_series[s].shared.reset();
    m_series[s].floats.reset();
    scheduleUpdate();
}

void ChartView::clearPoints(int s)
{
    m_series.at(s).data.clear();
    m_series[s].shared.reset();
    m_series[s].floats.reset();
    scheduleUpdate();
}

const QVector<QPointF>& ChartView::points(int s) const { return m_series.at(s).data; }

QVector<QPointF> ChartView::shownPoints(int s)
{
    // A pending update is run first, so the points match the current data, range and width.
    if (m_pending)
        updateNow();
    QVector<QPointF> shown;
    // For a series, only one of the two holds points: the decimated shared lines or the pieces.
    for (const QVector<QPointF>& line : m_series.at(s).lines)
        shown += line;
    for (QLineSeries* piece : m_series.at(s).pieces)
        shown += piece->points();
    return shown;
}

int ChartView::pixelColumns() const
{
    const int width = int(m_chart->plotArea().width());
    // Until layout gives the plot a width, the view's width is used, never less than 1.
    return width > 0 ? width : qMax(1, m_view->width());
}

void ChartView::setXLabels(const QStringList& labels)
{
    // A list of labels and a label source exclude each other: setting one drops the other.
    m_xLabelSource = nullptr;
    m_xLabels = labels;
    scheduleUpdate();
}

void ChartView::setXLabel(int index, const QString& label)
{
    if (index < 0)
        return;
    m_xLabelSource = nullptr;
    // The list grows with empty labels, so index 3 on an empty list makes four entries.
    while (m_xLabels.size() <= index)
        m_xLabels.append(QString());
    m_xLabels[index] = label;
    scheduleUpdate();
}

QString ChartView::xLabel(int index) const
{
    // Indices outside 0..count-1 of the source give an empty label, as do missing list entries.
    if (m_xLabelSource)
        return index >= 0 && index < m_xLabelCount ? m_xLabelSource(index) : QString();
    return m_xLabels.value(index);
}

void ChartView::clearXLabels()
{
    m_xLabelSource = nullptr;
    m_xLabels.clear();
    scheduleUpdate();
}

void ChartView::setXLabelSource(int count, std::function<QString(int)> label)
{
    m_xLabels.clear();
    // Without a function the count is 0, so every label is empty.
    m_xLabelCount = label ? qMax(0, count) : 0;
    m_xLabelSource = std::move(label);
    scheduleUpdate();
}

static QAbstractAxis* qtAxis(ChartView::Axis axis, QCategoryAxis* bottom, QValueAxis* left, QValueAxis* right)
{
    return axis == ChartView::Bottom ? static_cast<QAbstractAxis*>(bottom) : axis == ChartView::Left ? left : right;
}

void ChartView::setAxisTitle(Axis axis, const QString& title)
{
    qtAxis(axis, m_bottom, m_left, m_right)->setTitleText(title);
    updateRightAxis();
}

QString ChartView::axisTitle(Axis axis) const { return qtAxis(axis, m_bottom, m_left, m_right)->titleText(); }

void ChartView::setAxisRange(Axis axis, double min, double max)
{
    AxisState& state = m_axis.at(axis);
    state.fixed = true;
    // The ends may come in either order, and equal ends are widened to one unit: (5, 5) becomes
    // 5..6. The range holds until setAxisAutoRange.
    state.min = qMin(min, max);
    state.max = qMax(min, max);
    if (state.min == state.max)
        state.max = state.min + 1;
    scheduleUpdate();
}

void ChartView::setAxisMin(Axis axis, double min)
{
    const AxisState& state = m_axis.at(axis);
    // The other end keeps its fixed value if there is one, or else the range shown now.
    setAxisRange(axis, min, state.fixed ? state.max : axisMax(axis));
}

void ChartView::setAxisMax(Axis axis, double max)
{
    const AxisState& state = m_axis.at(axis);
    setAxisRange(axis, state.fixed ? state.min : axisMin(axis), max);
}

void ChartView::setAxisAutoRange(Axis axis)
{
    m_axis.at(axis).fixed = false;
    scheduleUpdate();
}

double ChartView::axisMin(Axis axis) const
{
    // These read the shown axis, which lags setAxisRange until the queued update runs.
    return axis == Bottom ? m_bottom->min() : axis == Left ? m_left->min() : m_right->min();
}

double ChartView::axisMax(Axis axis) const
{
    return axis == Bottom ? m_bottom->max() : axis == Left ? m_left->max() : m_right->max();
}

void ChartView::setAxisLabelFormat(Axis axis, const QString& format)
{
    m_axis.at(axis).format = format;
    if (axis == Left)
        m_left->setLabelFormat(format);
    else if (axis == Right)
        m_right->setLabelFormat(format);
    scheduleUpdate();
}

void ChartView::setGridVisible(Axis axis, bool visible)
{
    qtAxis(axis, m_bottom, m_left, m_right)->setGridLineVisible(visible);
}

void ChartView::setTitle(const QString& title) { m_chart->setTitle(title); }

QString ChartView::title() const { return m_chart->title(); }

void ChartView::setLegendVisible(bool visible) { m_chart->legend()->setVisible(visible); }

bool ChartView::isLegendVisible() const { return m_chart->legend()->isVisible(); }

void ChartView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    m_chart->setBackgroundBrush(color);
    m_view->setBackgroundBrush(color);
}

void ChartView::setBorderVisible(bool visible)
{
    m_border = visible;
    m_chart->setBackgroundPen(visible ? QPen(m_borderColor, 2) : QPen(Qt::NoPen));
}

void ChartView::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    setBorderVisible(m_border);
}

void ChartView::setThreeD(bool on)
{
    m_threeD = on;
    m_chart->setDropShadowEnabled(on);
    m_chart->setPlotAreaBackgroundVisible(on);
    if (on) {
        QLinearGradient gradient(0, 0, 0, 1);
        // The gradient spans the plot area's own box: light at the top, darker at the bottom.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, QColor(250, 250, 250));
        gradient.setColorAt(1, QColor(205, 205, 205));
        m_chart->setPlotAreaBackgroundBrush(gradient);
    }
}

void ChartView::setScrollBarVisible(bool visible)
{
    m_scrollBarOn = visible;
    m_scrollBar->setVisible(visible);
    updateScrollBar();
}

void ChartView::setZoomEnabled(bool on)
{
    m_zoom = on;
    m_view->setRubberBand(on ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
}

void ChartView::resetZoom()
{
    // The next update applies the fixed or data ranges again.
    m_zoomed = false;
    scheduleUpdate();
}

QPixmap ChartView::picture()
{
    if (m_pending)
        updateNow();
    return m_view->grab();
}

void ChartView::paint(QPainter* painter, const QRectF& target)
{
    if (m_pending)
        updateNow();
    if (target.isEmpty())
        return;
    // The chart is laid out once more at the target's proportions (with the
    // area it has on screen, so its texts keep their size against it) and
    // drawn into the whole target, then put back.
    const QRectF shown = m_chart->geometry();
    const qreal ratio = target.width() / target.height();
    // The area stays the same at the target's aspect: shown at 400 x 300 with a target of 200 x
    // 100 (ratio 2), the chart becomes about 490 x 245.
    const qreal width = std::sqrt(qMax<qreal>(shown.width() * shown.height(), 1) * ratio);
    m_chart->setGeometry(QRectF(shown.topLeft(), QSizeF(width, width / ratio)));
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
    m_view->scene()->render(painter, target, m_chart->geometry(), Qt::IgnoreAspectRatio);
    m_chart->setGeometry(shown);
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
}

bool ChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // A right click goes back from a zoom to the ranges set from code.
        if (button == Qt::RightButton) {
            resetZoom();
            return true;
        }
        // The chart zooms while it handles this release.
        if (button == Qt::LeftButton && m_zoom) {
            m_userZooming = true;
            // The flag stays set until control returns to the event loop, so the range changes the
            // chart makes while handling this release count as the user's zoom.
            QMetaObject::invokeMethod(this, [this] { m_userZooming = false; }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChartView::axisRangeChanged()
{
    // Changes made by this class itself (setRangeOf, label rebuilds, the scroll bar) are ignored.
    if (m_applying)
        return;
    // The user's zoom is kept until it is reset; any other change (the chart
    // fitting a new series) gives way to the ranges of the axes again.
    if (m_userZooming)
        m_zoomed = true;
    scheduleUpdate();
}

void ChartView::scheduleUpdate()
{
    // Any number of changes before the event loop runs lead to one updateNow. If it has already
    // been run directly (shownPoints, picture, paint), the queued call finds m_pending cleared and
    // does nothing.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_pending)
            updateNow();
    }, Qt::QueuedConnection);
}

void ChartView::updateNow()
{
    m_pending = false;
    // Remembered so that a later plot-area change redraws only when the column count differs.
    m_drawnColumns = pixelColumns();
    // Every series is drawn again below; emptied first, it is not laid out
    // once more for each axis whose range changes.
    for (Series& series : m_series) {
        for (QLineSeries* piece : series.pieces) {
            if (piece->count() > 0)
                piece->clear();
        }
    }
    // While zoomed, the chart's current ranges stay; otherwise they are set from the fixed ranges
    // or the data before any series is decimated against them.
    if (!m_zoomed)
        applyRanges();
    // Long series of floats (a data file's) are each a pass over millions of
    // values: worked out side by side, one thread each.
    std::vector<char> ready(m_series.size(), 0);
    {
        std::vector<std::thread> threads;
        const double xMin = m_bottom->min(), xMax = m_bottom->max();
        const int columns = pixelColumns();
        for (std::size_t s = 0; s < m_series.size(); ++s) {
            Series& series = m_series[s];
            if (!series.floats || series.floatCount < ParallelValues)
                continue;
            // Each thread writes only its own series' lines and flag, and nothing else touches
            // those series until every thread is joined.
            auto work = [&series, &ready, s, xMin, xMax, columns] {
                try {
                    series.lines = decimateValues(series.floats.get(), series.floatCount, xMin, xMax, columns);
                    ready[s] = 1;
                } catch (const std::bad_alloc&) {
                }
            };
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                // When no thread can be started, the work is done here, in turn.
                work();
            }
        }
        for (std::thread& t : threads)
            t.join();
    }
    for (std::size_t s = 0; s < m_series.size(); ++s)
        drawSeries(m_series[s], ready[s] != 0);
    rebuildBottomLabels();
    updateScrollBar();
}

bool ChartView::dataRange(Axis axis, double& min, double& max) const
{
    bool any = false;
    for (const Series& series : m_series) {
        // Invisible series are left out. The bottom range takes every visible series; a value axis
        // takes only the series on it.
        if (!series.visible || (axis != Bottom && series.axis != axis))
            continue;
        if (series.shared || series.floats) {
            const qint64 size = series.shared ? qint64(series.shared->size()) : series.floatCount;
            const bool has = axis == Bottom ? size > 0 : series.sharedAny;
            if (!has)
                continue;
            const double lo = axis == Bottom ? 0 : series.sharedMin;
            // Shared values sit at x = 0 .. size - 1, and their value range is the kept min and
            // max.
            const double hi = axis == Bottom ? double(size - 1) : series.sharedMax;
            min = any ? qMin(min, lo) : lo;
            max = any ? qMax(max, hi) : hi;
            any = true;
            continue;
        }
        for (const QPointF& p : series.data) {
            // A point with a hidden value is left out of the x range too.
            if (isHiddenValue(p.y()))
                continue;
            const double v = axis == Bottom ? p.x() : p.y();
            if (!any || v < min)
                min = v;
            if (!any || v > max)
                max = v;
            any = true;
        }
    }
    return any;
}

void ChartView::setRangeOf(Axis axis, double min, double max)
{
    // m_applying makes axisRangeChanged ignore the resulting signal, so this change neither
    // schedules another update nor counts as a zoom.
    m_applying = true;
    if (axis == Bottom)
        m_bottom->setRange(min, max);
    else
        (axis == Left ? m_left : m_right)->setRange(min, max);
    m_applying = false;
}

void ChartView::applyRanges()
{
    for (Axis axis : {Bottom, Left, Right}) {
        const AxisState& state = m_axis[axis];
        double min = state.min, max = state.max;
        if (!state.fixed) {
            // No data gives 0..1, and a single value v gives v - 1..v + 1, so 5 gives 4..6.
            if (!dataRange(axis, min, max)) {
                min = 0;
                max = 1;
            }
            if (min == max) {
                min -= 1;
                max += 1;
            }
        }
        if (!state.fixed && axis != Bottom) {
            // Rounded on a spare axis, so that the shown one (and each series
            // on it) changes only when the rounded range does.
            QValueAxis* shown = axis == Left ? m_left : m_right;
            // The spare axis works out the nice range with the shown tick count, and the tick
            // count it settles on is copied back.
            m_niceAxis->setTickCount(shown->tickCount());
            m_niceAxis->setRange(min, max);
            m_niceAxis->applyNiceNumbers();
            min = m_niceAxis->min();
            max = m_niceAxis->max();
            m_applying = true;
            shown->setTickCount(m_niceAxis->tickCount());
            m_applying = false;
        }
        setRangeOf(axis, min, max);
    }
}

void ChartView::drawSeries(Series& series, bool linesReady)
{
    const double xMin = m_bottom->min();
    const double xMax = m_bottom->max();
    const int columns = pixelColumns();
    if (series.shared || series.floats) {
        // A live series uses its block extremes; float values may already have been decimated by a
        // thread in updateNow.
        if (series.shared)
            series.lines = decimateValues(*series.shared, xMin, xMax, columns, &series.extremes);
        else if (!linesReady)
            series.lines = decimateValues(series.floats.get(), series.floatCount, xMin, xMax, columns);
        // The pieces are emptied, because LinesItem paints these lines.
        setPieces(series, {});
        m_lines->update();
        return;
    }
    // Otherwise, lines left from shared values that points have since replaced would still be
    // painted.
    if (!series.lines.empty()) {
        series.lines.clear();
        m_lines->update();
    }
    std::vector<QVector<QPointF>> lines;
    QVector<QPointF> run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        lines.push_back(decimate(run, xMin, xMax, columns));
        run.clear();
    };
    // Each run of values between hidden ones becomes its own decimated line and so its own piece,
    // which leaves a gap.
    for (const QPointF& p : series.data) {
        if (isHiddenValue(p.y()))
            flush();
        else
            run.append(p);
    }
    flush();
    setPieces(series, lines);
}

void ChartView::setPieces(Series& series, const std::vector<QVector<QPointF>>& lines)
{
    size_t used = 0;
    for (const QVector<QPointF>& line : lines) {
        // Pieces are reused in order and only ever added; the ones past the last line are cleared.
        if (used == series.pieces.size())
            newPiece(series);
        // A lone sample draws no line; its point is shown instead.
        QLineSeries* piece = series.pieces[used++];
        piece->setPointsVisible(line.size() == 1);
        if (line.size() == 1)
            piece->setMarkerSize(lonePointSize());
        piece->replace(line);
    }
    // Piece 0 always exists, and it is emptied when there is no line.
    if (used == 0) {
        series.pieces[0]->clear();
        used = 1;
    }
    for (size_t i = used; i < series.pieces.size(); ++i)
        series.pieces[i]->clear();
}

void ChartView::drawLonePoint(QPainter* painter, const QPointF& at, const QColor& color) const
{
    // A sample with no valid neighbour has no line: it shows as a round dot.
    painter->save();
    QPen dot(color);
    dot.setWidthF(lonePointSize());
    dot.setCapStyle(Qt::RoundCap);
    painter->setPen(dot);
    painter->drawPoint(at);
    painter->restore();
}

// Width 1 gives 4 pixels, and width 3 gives 8.
qreal ChartView::lonePointSize() const { return qMax(4, 2 * m_lineWidth + 2); }

void ChartView::paintSharedLines(QPainter* painter) const
{
    const QRectF area = m_chart->plotArea();
    const double xMin = m_bottom->min(), xMax = m_bottom->max();
    if (area.isEmpty() || !(xMax > xMin))
        return;
    painter->save();
    // Lines carry one value beyond each edge; it lies outside the plot area and is clipped.
    painter->setClipRect(area);
    const double sx = area.width() / (xMax - xMin);
    QVector<QPointF> mapped;
    for (const Series& series : m_series) {
        if (!series.visible || series.lines.empty())
            continue;
        const QValueAxis* axis = series.axis == Right ? m_right : m_left;
        const double yMin = axis->min(), yMax = axis->max();
        if (!(yMax > yMin))
            continue;
        const double sy = area.height() / (yMax - yMin);
        QPen pen(series.color);
        pen.setWidth(m_lineWidth);
        painter->setPen(pen);
        for (const QVector<QPointF>& line : series.lines) {
            mapped.resize(line.size());
            for (int i = 0; i < line.size(); ++i)
                mapped[i] = QPointF(area.left() + (line[i].x() - xMin) * sx, area.bottom() - (line[i].y() - yMin) * sy);
            if (mapped.size() == 1)
                drawLonePoint(painter, mapped.front(), series.color);
            else
                painter->drawPolyline(mapped.constData(), int(mapped.size()));
        }
    }
    painter->restore();
}

namespace {

// The lines to draw of n values at x = index (see decimateValues);
// find(column, begin, end, ahead) gives the extremes of [begin, end), the
// values up to `ahead` being looked at next.
template <class Find>
std::vector<QVector<QPointF>> decimateIndexed(qint64 n, double xMin, double xMax, int columns, Find find)
{
    std::vector<QVector<QPointF>> lines;
    // Nothing is drawn with no values, no columns, an inverted or NaN range, or a range wholly
    // outside the indices -1..n.
    if (n == 0 || columns < 1 || !(xMax >= xMin) || xMin > double(n) || xMax < -1.0)
        return lines;
    // The indices in view and one beyond each edge.
    const qint64 first = qMax<qint64>(0, qint64(std::ceil(xMin)) - 1);
    const qint64 last = qMin<qint64>(n - 1, qint64(std::floor(xMax)) + 1);
    const double scale = xMax > xMin ? columns / (xMax - xMin) : 0;
    auto columnOf = [&](qint64 i) -> qint64 {
        const double x = double(i);
        if (x < xMin)
            return -1;
        if (x > xMax)
            return columns;
        // Left of the range is column -1 and right of it is column `columns`; x = xMax itself is
        // clamped into the last column.
        return qMin<qint64>(columns - 1, qint64((x - xMin) * scale));
    };
    const double step = scale > 0 ? 1 / scale : 0; // indices per column
    QVector<QPointF> line;
    // Each column gives at most two points, and there are at most columns + 2 columns, counting
    // the two beyond the edges.
    const qint64 most = 2 * qMin<qint64>(last - first + 1, columns + 2);
    line.reserve(int(most));
    qint64 column = columnOf(first);
    for (qint64 i = first; i <= last;) {
        // One past the last index of this column: from the column's right
        // edge, then put right by stepping.
        qint64 end = last + 1;
        if (column < 0) {
            end = qint64(xMin) + 1;
        } else if (column < columns - 1 && step > 0) {
            const double edge = xMin + double(column + 1) * step;
            if (edge < double(last))
                end = qint64(edge);
        }
        end = qBound(i + 1, end, last + 1);
        // The estimate can be off by rounding. It moves back while its last index lies in another
        // column, then forward while the next index is still in this one, so [i, end) is exactly
        // this column's indices. Example: n 10, xMin 0, xMax 9 and two columns give step 4.5; the
        // estimated end of 4 becomes 5, giving groups 0..4 and 5..9.
        while (end > i + 1 && columnOf(end - 1) != column)
            --end;
        // Past the last index the next column is columns + 1, which matches no column, so the
        // forward step stops there.
        qint64 next = end <= last ? columnOf(end) : columns + 1;
        while (next == column) {
            ++end;
            next = end <= last ? columnOf(end) : columns + 1;
        }
        const ValueExtremes::Found f =
            find(std::size_t(column + 1), i, end, step > 0 ? qMin<qint64>(last, end + qint64(step)) : -1);
        // No shown value in the group, so the line breaks here.
        if (f.lo < 0) {
            if (!line.isEmpty()) {
                lines.push_back(std::move(line));
                line = QVector<QPointF>();
            }
        } else if (f.lo == f.hi) {
            line.append(QPointF(double(f.lo), f.loV));
        } else if (f.lo < f.hi) {
            line.append(QPointF(double(f.lo), f.loV));
            line.append(QPointF(double(f.hi), f.hiV));
        } else {
            line.append(QPointF(double(f.hi), f.hiV));
            line.append(QPointF(double(f.lo), f.loV));
        }
        i = end;
        column = next;
    }
    if (!line.isEmpty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

std::vector<QVector<QPointF>> ChartView::decimateValues(const std::vector<double>& values, double xMin, double xMax,
                                                        int columns, ValueExtremes* extremes)
{
    // With block extremes (a live series) each column asks them; otherwise each group is scanned.
    return decimateIndexed(qint64(values.size()), xMin, xMax, columns,
                           [&](std::size_t column, qint64 begin, qint64 end, qint64 ahead) {
#if defined(__GNUC__)
                               // The values at the end of the next column are the ones looked at
                               // there: asked for from memory while this column is worked out.
                               if (extremes && ahead >= 0)
                                   __builtin_prefetch(&values[std::size_t(ahead)]);
#else
                               Q_UNUSED(ahead);
#endif
                               return extremes ? extremes->findColumn(values, column, begin, end)
                                               : ValueExtremes::scan(values, begin, end);
                           });
}

std::vector<QVector<QPointF>> ChartView::decimateValues(const float* values, qint64 count, double xMin, double xMax,
                                                        int columns)
{
    // A null pointer draws nothing.
    return decimateIndexed(values ? count : 0, xMin, xMax, columns,
                           [values](std::size_t, qint64 begin, qint64 end, qint64) {
                               return ValueExtremes::scan(values, begin, end);
                           });
}

QVector<QPointF> ChartView::decimate(const QVector<QPointF>& points, double xMin, double xMax, int columns)
{
    QVector<QPointF> out;
    // Two points or fewer, no columns or an empty range: the points are returned as they are.
    if (points.size() <= 2 || columns < 1 || !(xMax > xMin)) {
        out = points;
        return out;
    }
    const double scale = columns / (xMax - xMin);
    auto columnOf = [&](double x) -> qint64 {
        if (x < xMin)
            return -1;
        if (x > xMax)
            return columns;
        return qMin<qint64>(columns - 1, qint64((x - xMin) * scale));
    };
    int start = 0;
    while (start < points.size()) {
        const qint64 column = columnOf(points[start].x());
        int end = start + 1;
        // A group is a run of consecutive points in one column, so points that leave a column and
        // come back form separate groups.
        while (end < points.size() && columnOf(points[end].x()) == column)
            ++end;
        if (column < 0 || column >= columns) {
            // Beyond an edge only the ends of the run matter: they carry the
            // lines that come in from and go back into the plot.
            out.append(points[start]);
            if (end - 1 > start)
                out.append(points[end - 1]);
        } else {
            int lo = start, hi = start;
            for (int i = start + 1; i < end; ++i) {
                if (points[i].y() < points[lo].y())
                    lo = i;
                if (points[i].y() > points[hi].y())
                    hi = i;
            }
            // The lowest and highest value of the group (the first ones on ties) are kept in their
            // original order: y values 3, 7, 1 keep the 7 and then the 1.
            out.append(points[qMin(lo, hi)]);
            if (lo != hi)
                out.append(points[qMax(lo, hi)]);
        }
        start = end;
    }
    return out;
}

void ChartView::rebuildBottomLabels()
{
    const double min = m_bottom->min();
    const double max = m_bottom->max();
    const int maxLabels = qMax(2, pixelColumns() / PixelsPerLabel);
    // Example: x 0..1000 on an 800-pixel plot gives up to 10 labels and a step of niceStep(100) =
    // 100.
    double step = niceStep((max - min) / maxLabels);
    const bool texts = !m_xLabels.isEmpty() || m_xLabelSource;
    if (texts)
        step = qMax(1.0, std::ceil((max - min) / maxLabels));
    QStringList labels;
    QVector<double> ends;
    QSet<QString> used;
    // Marks start at the first multiple of the step not below min; the small tolerance keeps max
    // itself when rounding puts it just past.
    for (double v = std::ceil(min / step) * step; v <= max + step * 1e-9; v += step) {
        QString label;
        if (!texts)
            label = QString::asprintf(m_axis[Bottom].format.toUtf8().constData(), std::fabs(v) < step * 1e-9 ? 0.0 : v);
        else
            label = xLabel(int(std::lround(v)));
        // Category names must differ; an invisible mark tells equal texts apart.
        while (used.contains(label))
            label += QChar(0x200B);
        used.insert(label);
        labels.append(label);
        ends.append(v);
    }
    // The same labels stay: new ones lay the axis out again.
    bool same = m_bottom->startValue() == min && m_bottom->categoriesLabels() == labels;
    for (int i = 0; same && i < labels.size(); ++i)
        same = m_bottom->endValue(labels[i]) == ends[i];
    // Any range change the edits below cause is ignored by axisRangeChanged.
    m_applying = true;
    if (!same) {
        for (const QString& label : m_bottom->categoriesLabels())
            m_bottom->remove(label);
        m_bottom->setStartValue(min);
        for (int i = 0; i < labels.size(); ++i)
            m_bottom->append(labels[i], ends[i]);
    }
    m_bottom->setRange(min, max);
    m_applying = false;
}

void ChartView::updateScrollBar()
{
    if (!m_scrollBarOn)
        return;
    double dMin = 0, dMax = 0;
    const double width = m_bottom->max() - m_bottom->min();
    m_applying = true;
    if (!dataRange(Bottom, dMin, dMax) || dMax - dMin <= width) {
        // With no data, or all of it in view, a range of 0..0 leaves nothing to scroll.
        m_scrollBar->setRange(0, 0);
    } else {
        m_scrollBar->setRange(0, ScrollSteps);
        // Page step and value are the window's share of the data and its position in it: data
        // 0..999 with 449.5..549.5 shown gives a page of 100 and a value of 500.
        m_scrollBar->setPageStep(qMax(1, int(ScrollSteps * width / (dMax - dMin))));
        m_scrollBar->setValue(int(std::lround(ScrollSteps * (m_bottom->min() - dMin) / (dMax - dMin - width))));
    }
    m_applying = false;
}

void ChartView::updateRightAxis()
{
    bool used = !m_right->titleText().isEmpty();
    for (const Series& series : m_series)
        used = used || series.axis == Right;
    m_right->setVisible(used);
}
