#pragma once
// Line chart of the windows, over Qt Charts: named, coloured series on a
// bottom axis and a left and a right value axis.
//
// The chart keeps every point it is given (points()); what it draws is
// decimated to at most a min/max pair per pixel column of the plot area, so a
// series of a hundred thousand points draws as fast as one of a thousand.
// A point whose value is HiddenValue (or not finite) is not drawn: the line
// breaks there. A point with no drawn neighbour shows as a dot.
//
// Each axis either fits itself to the data (the default) or holds the range
// set from code. With zoom on, the user drags a rectangle to zoom in and
// right-clicks to go back; the scroll bar moves a zoomed bottom axis.
// The bottom axis labels its ticks with numbers, or with texts given per
// point index (setXLabels, for time labels).
// Data and axis changes are drawn together at the next turn of the event
// loop; shownPoints(), picture() and paint() draw pending changes first.

#include "ValueExtremes.h"

#include <QColor>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QCategoryAxis;
class QLineSeries;
class QPainter;
class QScrollBar;
class QValueAxis;

class ChartView : public QWidget {
    Q_OBJECT
public:
    enum Axis { Bottom, Left, Right };
    static constexpr double HiddenValue = 1e308;
    static bool isHiddenValue(double y);

    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;
    // Name a screen reader says for the chart (on the chart's own view too,
    // which takes the focus).
    void setCaption(const QString& caption);

    // Series, numbered from 0 in the order added; a series without a name
    // has no legend entry.
    int addSeries(const QString& name, const QColor& color, Axis valueAxis = Left);
    int seriesCount() const { return int(m_series.size()); }
    void setSeriesName(int s, const QString& name);
    QString seriesName(int s) const;
    void setSeriesColor(int s, const QColor& color);
    QColor seriesColor(int s) const;
    void setSeriesAxis(int s, Axis valueAxis);
    Axis seriesAxis(int s) const;
    void setSeriesVisible(int s, bool visible);
    bool isSeriesVisible(int s) const;
    void setLineWidth(int pixels); // of every series
    int lineWidth() const { return m_lineWidth; }

    // Data of one series.
    void setPoints(int s, const QVector<QPointF>& points);
    void setValues(int s, const QVector<double>& values); // x = point index
    void appendPoint(int s, const QPointF& point);
    // Values at x = 0, 1, 2, ... held with the caller and not copied, for
    // series of millions of points (a data file). Drawn at most as a min/max
    // pair per pixel column; a column with no value breaks the line.
    void setSharedValues(int s, std::shared_ptr<const std::vector<double>> values);
    // The shared values of series s grew at their end, from index `from` on
    // (a live graph): only the new values are taken into the axis range.
    void sharedValuesAppended(int s, qint64 from);
    // The same for `count` values held as 4-byte floats (a data file of tens
    // of millions of lines), given with their lowest and highest shown value
    // as the caller found them (NaN when none is shown).
    void setSharedValues(int s, std::shared_ptr<const float> values, qint64 count, double min, double max);
    void clearPoints(int s);
    const QVector<QPointF>& points(int s) const;
    // What the chart draws of series s now, the pieces between hidden points
    // one after the other.
    QVector<QPointF> shownPoints(int s);
    int pixelColumns() const;

    // Texts under the bottom axis for point indices (x = index).
    void setXLabels(const QStringList& labels);
    void setXLabel(int index, const QString& label);
    QString xLabel(int index) const;
    void clearXLabels();
    // Texts under the bottom axis from a function of the point index, for
    // count points (no list of texts is kept); replaces setXLabels.
    void setXLabelSource(int count, std::function<QString(int)> label);

    void setAxisTitle(Axis axis, const QString& title);
    QString axisTitle(Axis axis) const;
    void setAxisRange(Axis axis, double min, double max);
    void setAxisAutoRange(Axis axis);
    // One end of an axis; the other end stays where it is (set from code, or
    // shown now).
    void setAxisMin(Axis axis, double min);
    void setAxisMax(Axis axis, double max);
    double axisMin(Axis axis) const;
    double axisMax(Axis axis) const;
    // printf format of the axis numbers, e.g. "%.1f".
    void setAxisLabelFormat(Axis axis, const QString& format);
    void setGridVisible(Axis axis, bool visible);

    void setTitle(const QString& title);
    QString title() const;
    void setLegendVisible(bool visible);
    bool isLegendVisible() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBorderVisible(bool visible);
    bool isBorderVisible() const { return m_border; }
    void setBorderColor(const QColor& color);
    QColor borderColor() const { return m_borderColor; }
    // Raised look with a shadow, in place of a perspective view.
    void setThreeD(bool on);
    bool isThreeD() const { return m_threeD; }
    void setScrollBarVisible(bool visible);
    bool isScrollBarVisible() const { return m_scrollBarOn; }
    void setZoomEnabled(bool on);
    bool isZoomEnabled() const { return m_zoom; }
    bool isZoomed() const { return m_zoomed; }
    void resetZoom();

    // The chart as a picture, and drawn into target (for printing).
    QPixmap picture();
    void paint(QPainter* painter, const QRectF& target);

    // The points to draw of a run of points (no hidden ones) over xMin..xMax
    // in columns pixel columns: per column its lowest and highest point in
    // their order; outside the range the first and last point of each run
    // of points beyond the same edge.
    static QVector<QPointF> decimate(const QVector<QPointF>& points, double xMin, double xMax, int columns);
    // The same for values at x = index: the lines to draw over xMin..xMax in
    // columns pixel columns, per column its lowest and highest value in their
    // order, a new line after each column whose values are all hidden; one
    // point beyond each edge carries the line in.
    // With extremes (kept up to date with the values), columns of many
    // values are answered from its blocks and its answers of the last call.
    static std::vector<QVector<QPointF>> decimateValues(const std::vector<double>& values, double xMin, double xMax,
                                                        int columns, ValueExtremes* extremes = nullptr);
    static std::vector<QVector<QPointF>> decimateValues(const float* values, qint64 count, double xMin, double xMax,
                                                        int columns);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Series {
        QString name;
        QColor color;
        Axis axis = Left;
        bool visible = true;
        QVector<QPointF> data;
        std::shared_ptr<const std::vector<double>> shared; // in place of data
        std::shared_ptr<const float> floats;               // or these, floatCount of them
        qint64 floatCount = 0;
        double sharedMin = 0, sharedMax = 0;                // of its shown values
        bool sharedAny = false;
        ValueExtremes extremes; // of the shared values
        std::vector<QLineSeries*> pieces; // piece 0 carries the legend entry
        std::vector<QVector<QPointF>> lines; // of shared values, drawn by m_lines
    };
    class LinesItem;
    struct AxisState {
        bool fixed = false;
        double min = 0;
        double max = 1;
        QString format = QStringLiteral("%g");
    };

    void scheduleUpdate();
    void updateNow();
    void applyRanges();
    void setRangeOf(Axis axis, double min, double max);
    void drawSeries(Series& series, bool linesReady = false); // linesReady: series.lines worked out already
    void drawSharedSeries(Series& series);
    void setPieces(Series& series, const std::vector<QVector<QPointF>>& lines);
    void paintSharedLines(QPainter* painter) const;
    void drawLonePoint(QPainter* painter, const QPointF& at, const QColor& color) const;
    qreal lonePointSize() const;
    void styleSeries(Series& series);
    QLineSeries* newPiece(Series& series);
    void rebuildBottomLabels();
    void updateScrollBar();
    void updateRightAxis();
    void axisRangeChanged();
    bool dataRange(Axis axis, double& min, double& max) const;

    QChart* m_chart;
    QChartView* m_view;
    QScrollBar* m_scrollBar;
    QCategoryAxis* m_bottom;
    QValueAxis* m_left;
    QValueAxis* m_right;
    QValueAxis* m_niceAxis; // not on the chart: rounds a range to nice numbers
    LinesItem* m_lines;
    std::vector<Series> m_series;
    std::array<AxisState, 3> m_axis;
    QStringList m_xLabels;
    std::function<QString(int)> m_xLabelSource;
    int m_xLabelCount = 0;
    QColor m_background = Qt::white;
    QColor m_borderColor = Qt::black;
    int m_lineWidth = 1;
    int m_drawnColumns = 0;
    bool m_border = false;
    bool m_threeD = false;
    bool m_scrollBarOn = false;
    bool m_zoom = false;
    bool m_zoomed = false;
    bool m_userZooming = false;
    bool m_pending = false;
    bool m_applying = false;
};
