// The live graph of the single run screen over a long run: the cost of one
// sample (a point added to each of the four series) and the chart's redraw
// at 1280 x 720, with 1,000 points and with a 24-hour run at a 1-second
// sample (86,400 points) in each series.

#include "ChartView.h"
#include "LiveGraph.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Rig {
    QWidget window;
    LiveGraph* graph;
    int n = 0;
    QDateTime start{QDate(2026, 1, 1), QTime(0, 0)};

    explicit Rig(int points)
    {
        window.resize(1280, 720);
        graph = new LiveGraph(&window);
        graph->chart()->setGeometry(0, 0, 1280, 720);
        graph->clock = [this] { return start.addSecs(n); };
        graph->sources = [this] {
            // Slow swings with a little noise, the humidity on its own scale.
            const double t = n / 600.0;
            return std::array<QString, 4>{QString::number(25.0, 'f', 2), QString::number(60.0, 'f', 1),
                                          QString::number(25.0 + 3 * std::sin(t) + (n % 7) * 0.05, 'f', 2),
                                          QString::number(60.0 + 8 * std::cos(t) + (n % 5) * 0.1, 'f', 1)};
        };
        graph->InitGraph();
        graph->SetGraphLegends();
        window.show();
        while (n < points)
            graph->Disp_Graph(++n);
        graph->chart()->picture();
    }
};

void BM_SampleAndRedraw(benchmark::State& state)
{
    const int points = int(state.range(0));
    auto rig = std::make_unique<Rig>(points);
    for (auto _ : state) {
        // The run starts again (untimed) before it has grown by a tenth, so
        // each case is measured at the size it names.
        if (rig->n >= points + std::max(100, points / 10)) {
            state.PauseTiming();
            rig = std::make_unique<Rig>(points);
            state.ResumeTiming();
        }
        rig->graph->Disp_Graph(++rig->n);
        benchmark::DoNotOptimize(rig->graph->chart()->picture());
    }
    state.counters["points"] = rig->n;
}
BENCHMARK(BM_SampleAndRedraw)->Arg(1000)->Arg(86400)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
