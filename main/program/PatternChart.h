#pragma once
// The pattern graph of the program windows: temperature set value (series 0,
// "온도SV", left axis "온도(℃)") and humidity set value (series 1, "습도SV",
// right axis "습도(%RH)") over the minutes from the start of the pattern
// (bottom axis "시간(분)"). The "3D" switch draws each series with depth, an
// oblique shaded band behind its line; it changes only the view.

#include "PatternRunList.h"

#include <QWidget>

class ChartView;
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
    ChartView* chart() const { return m_chart; }

private:
    void redraw();

    ChartView* m_chart;
    PatternRunList::Curve m_curve;
    bool m_3d = false;
};
