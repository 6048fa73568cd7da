#pragma once
// The live graph of the single run screen: temperature and humidity set and
// present values of the running device, one point per series at each sample,
// the humidity series against the right axis, the time axis labelled with
// the clock time of each sample.
//
// Points are only ever appended (a series is never rebuilt), every point of
// the run is kept, a present value the device cannot read ("---.--") is a gap
// in its line and stays out of the axis range. Drawing many points is the
// chart's business: it draws at most a min/max pair per pixel column.

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChartView;
class QWidget;

class LiveGraph : public QObject {
    Q_OBJECT
public:
    static constexpr int SeriesCount = 4; // 온도SV, 습도SV, 온도PV, 습도PV
    static QColor seriesColor(int series);
    static QString legend(int series);

    explicit LiveGraph(QWidget* parent);
    ~LiveGraph() override;

    ChartView* chart() const { return m_chart; }

    // The four source captions of a sample, in series order: temperature SV,
    // humidity SV, temperature PV, humidity PV.
    std::function<std::array<QString, SeriesCount>()> sources;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // WriteErrLog(number, description, routine).
    std::function<void(int, const QString&, const QString&)> errorLog;

    // Empties the chart for a new run.
    void InitGraph();
    // Colours, legends, axes and titles.
    void SetGraphLegends();
    // Adds point n (n >= 1) from the source captions; the first sample of a
    // run also sets point 0, labelled one second earlier.
    void Disp_Graph(int n);
    void set3D(bool on);
    void toggleScrollBar();

    // What the chart holds.
    int pointCount() const;
    // Value of a point; empty for a gap.
    std::optional<double> value(int series, int point) const;
    QString timeLabel(int point) const;

private:
    void clearPoints();
    void addPoint(const std::array<QString, SeriesCount>& captions, const QString& label, int n);

    ChartView* m_chart;
    // Every point of the run, x = point index; the chart draws from them
    // without copying.
    std::array<std::shared_ptr<std::vector<double>>, SeriesCount> m_values;
    QStringList m_labels;
};
