// Save and load of a full segment grid (2900 x 300 cells of five-digit
// numbers), and the memory that the whole store of one controller takes.
#include "Spread.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// Fills the grid row by row. Each value is one more than the last and cycles through 10000..65535,
// so every cell holds five digits.
void fillNumbers(Spread& s)
{
    int v = 10000;
    for (int r = 1; r <= s.maxRows(); ++r)
        for (int c = 1; c <= s.maxCols(); ++c) {
            s.setTextUtf8(c, r, std::to_string(v));
            // After 65535 the value wraps to 10000. A 2900 x 300 grid has 870,000 cells, so it
            // wraps many times.
            v = v == 65535 ? 10000 : v + 1;
        }
}

Spread fullSegmentGrid()
{
    Spread s(2900, 300);
    fillNumbers(s);
    return s;
}

// In glibc, uordblks is the bytes in use in arena chunks and hblkhd is the bytes in mmapped
// blocks. Large allocations are counted as well.
std::size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Each iteration overwrites the same file. file_bytes is the size left after the last save.
void BM_SaveFullSegmentGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const Spread grid = fullSegmentGrid();
    const QString path = dir.filePath("LastPData_1.SD");
    for (auto _ : state) {
        if (!grid.saveGridFile(path, false))
            state.SkipWithError("save failed");
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveFullSegmentGrid)->Unit(benchmark::kMillisecond);

void BM_LoadFullSegmentGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("LastPData_1.SD");
    // The file is written once, untimed. Each iteration then reloads it into the same grid object.
    fullSegmentGrid().saveGridFile(path, false);
    Spread grid(2900, 300);
    for (auto _ : state) {
        if (!grid.loadGridFile(path))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadFullSegmentGrid)->Unit(benchmark::kMillisecond);

void BM_LoadDataOnlySegmentGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("set.USD");
    // Same grid as above, but saved with the second argument true.
    fullSegmentGrid().saveGridFile(path, true);
    Spread grid(2900, 300);
    for (auto _ : state) {
        if (!grid.loadGridFile(path))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadDataOnlySegmentGrid)->Unit(benchmark::kMillisecond);

// Heap taken by a filled store of one controller: sprdSD, sprdPD, sprdTD and
// sprdUP.
void BM_StoreMemory(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The difference is taken while all four spreads are alive. They are freed at the end of
        // each iteration, so the next baseline starts from the same heap.
        const std::size_t before = heapInUse();
        auto sd = std::make_unique<Spread>(2900, 300);
        auto pd = std::make_unique<Spread>(81, 300);
        auto td = std::make_unique<Spread>(1, 311);
        auto up = std::make_unique<Spread>(1, 392);
        fillNumbers(*sd);
        fillNumbers(*pd);
        fillNumbers(*up);
        // The name column gets Korean text instead of numbers.
        for (int r = 1; r <= 311; ++r)
            td->setText(1, r, QString::fromUtf8("패턴 이름 %1").arg(r));
        // Only the last iteration's figure is reported.
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(sd.get());
    }
    state.counters["store_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StoreMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
