// BM_OpenPatternEditor: the pattern editor opened on a controller whose 300
// patterns hold 100 segments each, the pattern cache on disk (pattern source
// "파일에서"): from the start of its load (the three cache files read) to its
// first full redraw, the 300 grid rows filled, pattern 1 chosen, its graph of
// 101 points drawn (after the editor's own 50 ms regraph timer) and the whole
// window painted. Counters: the first opening in the process and the last
// one, each with the share of the load (the cache files read and the grid
// filled).

#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "PatternChart.h"
#include "ProgramContext.h"
#include "frmQZ415Prg_PTN.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Rig {
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    std::unique_ptr<HistoryWriter> history;
    std::unique_ptr<LinkEngine> engine;
    std::unique_ptr<mdlQZ415_Common> common;
    std::unique_ptr<ProgramContext> ctx;

    Rig()
    {
        history = std::make_unique<HistoryWriter>(dir.path());
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, *history);
        engine->CurrentDevice = 1;
        common = std::make_unique<mdlQZ415_Common>(dir.path(), store, *engine);
        common->patternsFromFile = [] { return true; };
        ctx = std::make_unique<ProgramContext>(store, *engine, *common);
        for (int p = 1; p <= 300; ++p) {
            store.sprdTD.setText(1, p + 11, QStringLiteral("패턴 %1").arg(p));
            store.sprdPD.setText(1, p, QStringLiteral("100"));
            for (int k = 2; k <= 81; ++k)
                store.sprdPD.setText(k, p, QString::number((p * 131 + k) % 1000));
            for (int c = 1; c <= 2900; ++c)
                store.sprdSD.setText(c, p, QString::number((p * 7 + c) % 30000));
        }
        common->SaveLastPData();
        store.sprdPD.clear();
        store.sprdSD.clear();
        store.sprdTD.clear();
    }
};

void BM_OpenPatternEditor(benchmark::State& state)
{
    Rig rig;
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        frmQZ415Prg_PTN w(*rig.ctx);
        if (!w.load()) {
            state.SkipWithError("the pattern cache did not load");
            break;
        }
        const double tLoad = double(clock.nsecsElapsed()) / 1e6;
        w.SelectPattern(1);
        while (w.tmrRegraph.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const QPixmap painted = w.grab();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (w.ChartFX1->points().temperature.size() != 101 || painted.isNull()) {
            state.SkipWithError("the editor did not draw pattern 1");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        // The first opening in a process, and the last one (the load's share of each).
        if (first) {
            state.counters["first_ms"] = ms;
            state.counters["first_load_ms"] = tLoad;
            first = false;
        }
        state.counters["last_ms"] = ms;
        state.counters["last_load_ms"] = tLoad;
    }
}
BENCHMARK(BM_OpenPatternEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
