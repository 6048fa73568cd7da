// One redraw tick of the multi run grid with 999 linked devices in the list,
// every cell of every row changing at each tick (two value sets in turn).

#include "DataLogger.h"
#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "RunContext.h"
#include "frmQZ415_RunMulti.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes every RRP and RCV cell for columns 1..devices. Flipping variant changes each cell from
// one tick to the next: for c = 1 and r = 1, RRP goes "0" to "1" and RCV goes 10038 to 10039.
void fill(ParameterStore& store, int devices, int variant)
{
    for (int c = 1; c <= devices; ++c) {
        for (int r = 1; r <= ParameterStore::RunParams; ++r)
            store.sprdRRP.setText(c, r, QString::number((r + c + variant) % 2));
        for (int r = 1; r <= ParameterStore::CurrentValueRows; ++r)
            store.sprdRCV.setText(c, r, QString::number(10000 + r * 37 + c + variant));
    }
}

void BM_RunMultiRedraw(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    ParameterStore store;
    DeviceList devices;
    HistoryWriter history(dir.path());
    LinkEngine engine(dir.path(), store, devices, history);
    mdlQZ415_Common common(dir.path(), store, engine);
    DataLogger logger(dir.path());
    DeviceList::RunMode mode;
    mode.multi = true;
    for (int k = 1; k <= n; ++k)
        mode.devices.append({k, QString::number(k), QString()});
    devices.apply(mode, store.sprdStatus);
    // DeviceOnline is indexed from 0, while device numbers run from 1, so entry i belongs to
    // device i + 1.
    for (int i = 0; i < n; ++i)
        devices.DeviceOnline[i] = true;
    store.rebuildRunGrids(devices);
    frmQZ415_RunMulti w(RunContext{dir.path(), store, devices, engine, common, logger});
    // With Timer1 stopped, only the explicit redrawRows call below redraws the grid.
    w.Timer1.stop();
    w.show();
    QApplication::processEvents();
    int variant = 0;
    for (auto _ : state) {
        // Refilling the store is left out of the timing.
        state.PauseTiming();
        fill(store, n, variant);
        variant ^= 1;
        state.ResumeTiming();
        w.redrawRows();
        // The repaint that the event loop runs is also left out of the timing, so each iteration
        // measures redrawRows alone.
        state.PauseTiming();
        QApplication::processEvents(); // the repaint follows on the event loop
        state.ResumeTiming();
    }
    state.counters["devices"] = n;
}
BENCHMARK(BM_RunMultiRedraw)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
