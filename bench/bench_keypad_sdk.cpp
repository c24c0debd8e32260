// 3,000 virtual keypads each answering once through the in-process base.
// BM_AnswersThroughSdk is the whole road (simulated keypad, base, SDK queue,
// Vote object, Qt signal to a receiver); BM_AnswersBaseOnly is the simulated
// base alone. The difference per answer is what the SDK layer adds.
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace vt;

namespace
{

constexpr int kKeypads = 3000;

// Used as kKeys[k % 3], so keypad 1 sends "2", keypad 2 sends "3" and keypad 3 sends "1".
const QString kKeys[3] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

void pressAll(SimBaseStation& sim)
{
    for (int k = 1; k <= kKeypads; ++k)
        sim.pressKey(k, kKeys[k % 3]);
}

// Counts the events that the simulator delivers straight to it, with no SDK layer between.
struct CountingSink : BaseEventSink {
    long long heard = 0;
    void deliver(const SdkEvent&) override { ++heard; }
};

} // namespace

static void BM_AnswersThroughSdk(benchmark::State& state)
{
    // A core application is enough, since no widget is made.
    bench::EnsureApp<QCoreApplication>();
    SimBaseStation sim(kKeypads);
    BaseConnection conn;
    conn.SetSimulator(&sim);
    Vote vote;
    vote.Bind(&conn);
    long long heard = 0;
    QObject::connect(&vote, &Vote::KeyStatus, &vote,
                     [&heard](const QString&, int, const QString&) { ++heard; });
    conn.Open(BaseConnection::Usb, QStringLiteral("1"));
    vote.SetKeyMode(0);
    vote.SetLastPress(1);
    vote.Start();
    // Drains the events queued at start-up, and heard is zeroed so that only answers are counted.
    QCoreApplication::processEvents();
    heard = 0;
    for (auto _ : state) {
        // Answers arrive through the event loop, so the iteration pumps events until all 3,000
        // signals for this round have been heard.
        const long long want = heard + kKeypads;
        pressAll(sim);
        while (heard < want)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kKeypads);
    // A rate counter that is inverted reports time per answer rather than answers per second.
    state.counters["ns_per_answer"] = benchmark::Counter(
        double(state.iterations() * kKeypads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnswersThroughSdk)->Unit(benchmark::kMicrosecond);

static void BM_AnswersBaseOnly(benchmark::State& state)
{
    bench::EnsureApp<QCoreApplication>();
    SimBaseStation sim(kKeypads);
    CountingSink sink;
    sim.setSink(&sink);
    // Open and StartScan are applied directly to the simulator, with no BaseConnection or Vote
    // object.
    sim.apply(SdkCommand{SdkOp::Open, SdkTarget::Connection, {"1"}, {}});
    sim.apply(SdkCommand{SdkOp::StartScan, SdkTarget::Vote, {"0", "0", "", "1", "1", "1"}, {}});
    for (auto _ : state) {
        pressAll(sim);
        // Keeps the sink's count observable, so the presses are not optimised away.
        benchmark::DoNotOptimize(sink.heard);
    }
    state.SetItemsProcessed(state.iterations() * kKeypads);
    state.counters["ns_per_answer"] = benchmark::Counter(
        double(state.iterations() * kKeypads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnswersBaseOnly)->Unit(benchmark::kMicrosecond);
