#pragma once
// The pattern graph of the program windows: temperature set value (series 0,
// "온도SV", left axis "온도(℃)") and humidity set value (series 1, "습도SV",
// right axis "습도(%RH)") over the minutes from the start of the pattern
// (bottom axis "시간(분)"). The "3D" switch draws each series with depth, an
// oblique shaded band behind its line; it changes only the view.

#include "PatternRunList.h"

#include <QWidget>

class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QValueAxis;
class QLabel;

class PatternChart : public QWidget {
    Q_OBJECT
public:
    explicit PatternChart(QWidget* parent = nullptr);
    ~PatternChart() override;

    // ClearPatternChart: button-face background, both series 300 points of value 0.
    void ClearPatternChart();
    // InitPatternChart: legends, value axes and axis titles.
    void InitPatternChart();
    // DrawRunList: the curve of a run list, axes fitted to it.
    void DrawRunList(const Spread& runList);
    // Draws the given points (the segment editor draws from its own grid).
    void draw(const PatternRunList::Curve& curve);

    void set3D(bool on);
    bool is3D() const { return m_3d; }

    // What is drawn, for tests.
    const PatternRunList::Curve& points() const { return m_curve; }
    QString legend(int series) const;
    QString axisTitle(int axis) const; // 0 left, 1 right, 2 bottom
    QChartView* chartView() const { return m_view; }

private:
    void redraw();

    QChartView* m_view;
    QChart* m_chart;
    QLineSeries* m_line[2];
    QLineSeries* m_bandFront[2];
    QLineSeries* m_depthLine[2];
    QAreaSeries* m_band[2];
    QValueAxis* m_axis[3];
    PatternRunList::Curve m_curve;
    bool m_3d = false;
};
