// The receive chain against the simulator (in this process, its replies
// paced at 115200 baud) with the design's timer values:
//   BM_ReceiveAll: one full receive of a factory controller (1 RUP, 311 RTD,
//     300 RPD and every RSD).
//   BM_FetchSegments: the fetch of patterns holding 100 segments each, the
//     part a fully programmed controller spends most of its receive on.
// Counters: exchanges, design_ms (per exchange: the send tick, the reply wait
// of the step, and the wire time of the request and of the first reply byte,
// summed), overhead_pct (measured over design).

#include "DeviceList.h"
#include "Frame.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "Qz415Simulator.h"
#include "RequestSteps.h"
#include "SerialControl.h"
#include "TransferView.h"
#include "mdlQZ415_Common.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// wireMs counts ten bits per byte (8N1: start, eight data, stop). A 16-byte frame takes 16 * 10 *
// 1000 / 115200 ≈ 1.39 ms.
constexpr int kBaud = 115200;
double wireMs(int bytes) { return bytes * 10.0 * 1000.0 / kBaud; }

// Runs the event loop (sleeping between events) until pred() holds.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    // Checks pred every 5 ms and stops at the deadline. The final pred() call means a timeout
    // returns false. If pred already holds, the loop never runs.
    QEventLoop loop;
    QTimer check;
    QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred() || deadline.hasExpired())
            loop.quit();
    });
    check.start(5);
    if (!pred())
        loop.exec();
    return pred();
}

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<Qz415Simulator> sim;
    ParameterStore store;
    DeviceList devices;
    std::unique_ptr<HistoryWriter> history;
    SerialControl port;
    std::unique_ptr<LinkEngine> engine;
    std::unique_ptr<mdlQZ415_Common> common;
    bool ok = false;

    Rig()
    {
        SimOptions o;
        o.baud = kBaud;
        o.processIntervalMs = 0;
        sim = std::make_unique<Qz415Simulator>(o);
        // If any setup step fails, the constructor returns early and ok stays false.
        if (!sim->start(dir.filePath(QStringLiteral("ttySIM"))))
            return;
        DeviceList::RunMode mode;
        mode.devices.append({1, QStringLiteral("1"), QString()});
        devices.apply(mode, store.sprdStatus);
        history = std::make_unique<HistoryWriter>(dir.path());
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, *history); // design timings
        common = std::make_unique<mdlQZ415_Common>(dir.path(), store, *engine);
        RequestSteps::install(*engine, *common);
        engine->setReplyTimeoutMs(500);
        engine->setPort(&port);
        port.setPortName(sim->linkPath());
        port.setSettings(QStringLiteral("115200,N,8,1"));
        if (!port.setPortOpen(true))
            return;
        engine->portOpened();
        // Setup counts as ready only when CommStep reaches 2 within 20 s.
        ok = waitUntil([&] { return engine->CommStep == 2; }, 20000);
    }
    ~Rig()
    {
        // Guarded because the constructor may have returned before the port was opened.
        if (port.PortOpen())
            port.setPortOpen(false);
        engine.reset();
        sim->stop();
    }
    // Idle means the request queue is empty and CommStep is back in 1..3. The benchmarks wait for
    // this together with view.done, so an iteration ends only once the queue has drained.
    bool idle() const { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; }

    // Design time of the request frames the simulator received since `from`.
    double designMs(int from, int* exchanges) const
    {
        // A default-built Timings gives the design values that the engine was built with.
        const LinkEngine::Timings t;
        double ms = 0;
        int n = 0;
        const auto& frames = sim->receivedFrames();
        for (int i = from; i < frames.size(); ++i) {
            // The command sits at bytes 4 to 6 of each frame. Frames other than RUP, RTD, RPD and
            // RSD, such as polling, add nothing.
            const QByteArray cmd = frames[i].mid(4, 3);
            if (cmd != "RUP" && cmd != "RTD" && cmd != "RPD" && cmd != "RSD")
                continue;
            const bool rup = cmd == "RUP";
            // RUP uses the long wait, every other command the poll wait. Each exchange also adds
            // the wire time of the request and of one reply byte: for a 15-byte request, 1.30 ms
            // plus 0.09 ms.
            ms += t.sendTickMs + (rup ? t.longWaitMs : t.pollWaitMs) + wireMs(int(frames[i].size())) + wireMs(1);
            ++n;
        }
        *exchanges = n;
        return ms;
    }
};

// The receive counts as finished once FileSave is enabled.
class RecvView : public QObject, public TransferView {
public:
    QString formName() const override { return RequestSteps::RecvForm; }
    void setButtonEnabled(Button b, bool on) override
    {
        if (b == FileSave && on)
            done = true;
    }
    bool done = false;
};

// done is true only while the latest message is 수신 완료. Any other message sets it back to false.
class FetchView : public QObject, public TransferView {
public:
    QString formName() const override { return RequestSteps::FetchForm; }
    void setMessage(const QString& t) override { done = t == QStringLiteral("수신 완료"); }
    bool done = false;
};

// overhead_pct is measured over design minus one, times 100. For example, 1200 ms measured against
// 1000 ms designed gives 20.
void report(benchmark::State& state, Rig& rig, int from, double measuredMs)
{
    int exchanges = 0;
    const double design = rig.designMs(from, &exchanges);
    state.counters["exchanges"] = exchanges;
    state.counters["design_ms"] = design;
    state.counters["measured_ms"] = measuredMs;
    state.counters["overhead_pct"] = (measuredMs / design - 1.0) * 100.0;
    state.counters["ms_per_exchange"] = measuredMs / exchanges;
}

void BM_ReceiveAll(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("simulator or port not ready");
        return;
    }
    // A fresh view is made and registered for each iteration, and ActiveFormName is set to its
    // form.
    for (auto _ : state) {
        RecvView view;
        rig.engine->ActiveFormName = view.formName();
        rig.engine->registerStepView(&view);
        // Clearing the frames means designMs from 0 counts only this iteration's requests.
        rig.sim->clearReceivedFrames();
        QElapsedTimer clock;
        clock.start();
        LinkRequest receive;
        receive.code = 51;
        rig.engine->post(receive);
        // The receive gets up to 30 minutes.
        if (!waitUntil([&] { return view.done && rig.idle(); }, 30 * 60 * 1000)) {
            state.SkipWithError("receive did not end");
            return;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        report(state, rig, 0, ms);
    }
}

void BM_FetchSegments(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("simulator or port not ready");
        return;
    }
    const int patterns = int(state.range(0));
    // Each of the first `patterns` patterns gets item 1 set to 100 and 100 segments of 29 items
    // each.
    for (int p = 1; p <= patterns; ++p) {
        rig.sim->device(1)->setPatternItem(p, 1, 100);
        for (int s = 1; s <= 100; ++s)
            for (int k = 1; k <= 29; ++k)
                rig.sim->device(1)->setSegmentItem(p, s, k, quint16(p * 100 + s + k));
    }
    for (auto _ : state) {
        FetchView view;
        rig.engine->ActiveFormName = view.formName();
        rig.engine->registerStepView(&view);
        // Every name and pattern is flagged as received except the first `patterns`. Index 0 is
        // pattern 1.
        rig.engine->NameReceived.fill(true);
        rig.engine->PatternReceived.fill(true);
        for (int p = 0; p < patterns; ++p)
            rig.engine->PatternReceived[size_t(p)] = false;
        rig.sim->clearReceivedFrames();
        QElapsedTimer clock;
        clock.start();
        LinkRequest fetch;
        fetch.code = 53;
        fetch.pattern = 1;
        rig.engine->post(fetch);
        if (!waitUntil([&] { return view.done && rig.idle(); }, 30 * 60 * 1000)) {
            state.SkipWithError("fetch did not end");
            return;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        report(state, rig, 0, ms);
    }
}

// A single run each, with its wall time reported as the iteration time.
BENCHMARK(BM_ReceiveAll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Arg(2): two patterns of 100 segments each.
BENCHMARK(BM_FetchSegments)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
