/*
 * Keeps the single-run graph's four series as vectors shared with the chart, plus one time label
 * per point. Disp_Graph is the only path that adds points: n == 1 clears and writes points 0 and
 * 1, and a later n is accepted only when it equals the current point count. Each accepted call
 * therefore appends exactly one value to every series and one label, and skipped or repeated
 * sample numbers are ignored. Captions come from sources(); one that starts with "---." or holds
 * no leading number becomes ChartView::HiddenValue, a gap.
 */
#include "LiveGraph.h"

#include "ChartView.h"
#include "LeadingNumber.h"

#include <QApplication>
#include <QPalette>

namespace {
const char* const kLegends[LiveGraph::SeriesCount] = {"온도SV", "습도SV", "온도PV", "습도PV"};
const QColor kColors[LiveGraph::SeriesCount] = {QColor(192, 0, 192), QColor(0, 128, 0), QColor(255, 0, 0),
                                                QColor(0, 0, 255)};
const ChartView::Axis kAxes[LiveGraph::SeriesCount] = {ChartView::Left, ChartView::Right, ChartView::Left,
                                                       ChartView::Right};
// Error number passed to errorLog for a caption without a number.
constexpr int kTypeMismatch = 13;

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }
} // namespace

QColor LiveGraph::seriesColor(int series) { return kColors[series]; }
QString LiveGraph::legend(int series) { return QString::fromUtf8(kLegends[series]); }

LiveGraph::LiveGraph(QWidget* parent) : QObject(parent), m_chart(new ChartView(parent))
{
    m_chart->setObjectName(QStringLiteral("ChartFX1"));
    m_chart->setCaption(QStringLiteral("그래프"));
    for (int s = 0; s < SeriesCount; ++s) {
        m_chart->addSeries(legend(s), seriesColor(s), kAxes[s]);
        // The vectors exist from construction, so value() works before InitGraph.
        m_values[size_t(s)] = std::make_shared<std::vector<double>>();
    }
    m_chart->setLegendVisible(true);
    m_chart->setZoomEnabled(true);
}

LiveGraph::~LiveGraph() = default;

void LiveGraph::InitGraph()
{
    m_chart->setBackgroundColor(QApplication::palette().color(QPalette::Button));
    clearPoints();
    for (int s = 0; s < SeriesCount; ++s)
        m_chart->setSeriesColor(s, seriesColor(s));
    // An empty run shows the first ten points' width.
    m_chart->setAxisRange(ChartView::Bottom, 0, 9);
}

void LiveGraph::SetGraphLegends()
{
    for (int s = 0; s < SeriesCount; ++s) {
        m_chart->setSeriesColor(s, seriesColor(s));
        m_chart->setSeriesName(s, legend(s));
        m_chart->setSeriesAxis(s, kAxes[s]);
    }
    m_chart->setAxisTitle(ChartView::Left, QStringLiteral("온도(℃)"));
    m_chart->setAxisTitle(ChartView::Right, QStringLiteral("습도(%RH)"));
    m_chart->setAxisTitle(ChartView::Bottom, QStringLiteral("시간"));
}

void LiveGraph::Disp_Graph(int n)
{
    // Trace: n = 1 clears and adds labels now-1s and now, so the count is 2; n = 2 then matches
    // the count and adds a third point. A call with n = 5 at count 3 is dropped.
    if (n < 1)
        return;
    // Points are only appended: the run's first sample also sets point 0,
    // later samples follow the last point.
    if (n == 1)
        clearPoints();
    else if (pointCount() != n)
        return;
    const QDateTime now = clock();
    const std::array<QString, SeriesCount> captions = sources();
    // The range 0..n covers points 0 to n.
    m_chart->setAxisRange(ChartView::Bottom, 0, n);
    if (n == 1)
        addPoint(captions, timeText(now.addSecs(-1)), n);
    addPoint(captions, timeText(now), n);
    for (int s = 0; s < SeriesCount; ++s)
        m_chart->sharedValuesAppended(s, n == 1 ? 0 : n);
    // The label source is set again with the new count; QStringList::value gives an empty label
    // for an index out of range.
    m_chart->setXLabelSource(pointCount(), [this](int i) { return m_labels.value(i); });
}

void LiveGraph::clearPoints()
{
    for (int s = 0; s < SeriesCount; ++s) {
        // Each series gets a fresh vector, which is handed to the chart through setSharedValues.
        m_values[size_t(s)] = std::make_shared<std::vector<double>>();
        m_chart->setSharedValues(s, m_values[size_t(s)]);
    }
    m_labels.clear();
    m_chart->setXLabelSource(0, {});
}

void LiveGraph::addPoint(const std::array<QString, SeriesCount>& captions, const QString& label, int n)
{
    m_labels.append(label);
    for (int s = 0; s < SeriesCount; ++s) {
        const QString& caption = captions[size_t(s)];
        double y = ChartView::HiddenValue;
        // A "---." caption, as in NoValueText, is a gap and logs nothing.
        if (!caption.startsWith(QStringLiteral("---."))) {
            const LeadingNumber number(caption);
            if (number.found()) {
                y = number.toDouble();
            } else if (errorLog) {
                // The sample goes on with the other series; this one gets a gap.
                const QString description = QStringLiteral("Type mismatch");
                errorLog(kTypeMismatch, description, QStringLiteral("Disp_Graph"));
                // The second log line records the sample number and all four captions.
                errorLog(kTypeMismatch, description,
                         QStringLiteral("[Sec_Count=%1][TSV=%2][HSV=%3][TPV=%4][HPV=%5]")
                             .arg(n)
                             .arg(captions[0], captions[1], captions[2], captions[3]));
            }
        }
        // Every series gets one value per call, even a gap, so each vector stays as long as
        // m_labels.
        m_values[size_t(s)]->push_back(y);
    }
}

void LiveGraph::set3D(bool on) { m_chart->setThreeD(on); }

void LiveGraph::toggleScrollBar() { m_chart->setScrollBarVisible(!m_chart->isScrollBarVisible()); }

int LiveGraph::pointCount() const { return int(m_labels.size()); }

std::optional<double> LiveGraph::value(int series, int point) const
{
    const std::vector<double>& v = *m_values[size_t(series)];
    // Gives an empty value for a point out of range and for a gap.
    if (point < 0 || point >= int(v.size()) || ChartView::isHiddenValue(v[size_t(point)]))
        return std::nullopt;
    return v[size_t(point)];
}

QString LiveGraph::timeLabel(int point) const { return m_chart->xLabel(point); }
