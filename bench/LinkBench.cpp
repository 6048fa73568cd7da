// Polling one device of the simulator (its own process, paced at 115200 baud)
// with the design's timer values:
//   BM_PollCycle: wall time of one RRP + RCV cycle, against the design's own
//     waits (two send ticks of 50 ms, two reply waits of 50 ms, and the wire
//     time of each request and of the first reply byte); counter overhead_pct.
//   BM_PollCpu: CPU time of this process per second of polling; counter cpu_pct
//     (percent of one core).

#include "DeviceList.h"
#include "Frame.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "SerialControl.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

constexpr int kBaud = 115200;

double wireMs(int bytes) { return bytes * 10.0 * 1000.0 / kBaud; }

// One polling engine against a paced simulator process.
struct Rig {
    QTemporaryDir dir;
    QProcess sim;
    ParameterStore store;
    DeviceList devices;
    std::unique_ptr<HistoryWriter> history;
    SerialControl port;
    std::unique_ptr<LinkEngine> engine;
    bool ok = false;

    Rig()
    {
        const QString link = dir.filePath(QStringLiteral("ttySIM"));
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(QZ415_SIM_PATH),
                  {QStringLiteral("--link"), link, QStringLiteral("--baud"), QString::number(kBaud)});
        if (!sim.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(10000);
        while (!sim.canReadLine() && !deadline.hasExpired())
            sim.waitForReadyRead(50);
        if (!sim.readLine().startsWith("ready"))
            return;
        DeviceList::RunMode mode;
        mode.devices.append({1, QStringLiteral("1"), QString()});
        devices.apply(mode, store.sprdStatus);
        history = std::make_unique<HistoryWriter>(dir.path());
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, *history); // design timings
        engine->BaudText = QString::number(kBaud);
        engine->setPort(&port);
        port.setPortName(link);
        port.setSettings(QStringLiteral("115200,N,8,1"));
        if (!port.setPortOpen(true))
            return;
        engine->portOpened();
        // Wait for the link check to end and polling to start.
        QDeadlineTimer linked(20000);
        while (engine->CommStep != LinkEngine::StepReadCurrentValues && !linked.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ok = engine->CommStep == LinkEngine::StepReadCurrentValues;
    }
    ~Rig()
    {
        port.setPortOpen(false);
        engine.reset();
        sim.terminate();
        sim.waitForFinished(5000);
    }
    // Runs the event loop (sleeping between events) until `frames` more
    // frames have gone out.
    void runFrames(quint64 frames)
    {
        const quint64 target = engine->protocol().framesWritten() + frames;
        QEventLoop loop;
        // Queued: looked at once the send tick that lit the lamp has sent its frame.
        const auto c = QObject::connect(
            engine.get(), &LinkEngine::sendLampChanged, &loop,
            [&] {
                if (engine->protocol().framesWritten() >= target)
                    loop.quit();
            },
            Qt::QueuedConnection);
        if (engine->protocol().framesWritten() < target)
            loop.exec();
        QObject::disconnect(c);
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}

void BM_PollCycle(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.ok) {
        state.SkipWithError("simulator or port not ready");
        return;
    }
    r.runFrames(2); // align on a send
    const double design = 2 * 50.0 + 2 * 50.0 + wireMs(15 + 1) + wireMs(10 + 1);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        r.runFrames(2); // RRP and RCV
        const double ms = t.nsecsElapsed() / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double mean = total / double(state.iterations());
    state.counters["design_ms"] = design;
    state.counters["cycle_ms"] = mean;
    state.counters["overhead_pct"] = (mean - design) / design * 100.0;
}
BENCHMARK(BM_PollCycle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_PollCpu(benchmark::State& state)
{
    Rig& r = rig();
    if (!r.ok) {
        state.SkipWithError("simulator or port not ready");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += cpuSeconds() - c0;
        const double w = t.nsecsElapsed() / 1e9;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["cpu_pct"] = cpu / wall * 100.0;
    state.counters["frames"] = double(r.engine->protocol().framesWritten());
}
BENCHMARK(BM_PollCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
