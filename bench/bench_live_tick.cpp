// The live console's whole-second tick after a burst of answers: 3,000
// keypads answer through the simulated base and the device host (untimed),
// then the tick that redraws the counters and sends the live counts is timed.
// Goal: the tick under 5 ms.
#include "core/SysPar.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlScanKey.h"
#include "data/mdlVote.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"
#include "live/LiveLinks.h"
#include "live/frmFlowScan.h"

#include "BenchSupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace vt;

namespace
{

constexpr int kKeypads = 3000;

} // namespace

static void BM_WholeSecondTickAfter3000Answers(benchmark::State& state)
{
    bench::EnsureApp();
    SimBaseStation sim(kKeypads);
    sim.setStepMs(0);
    gSysPar = SysParType{};
    frmSDK* host = frmSDK::instance();
    host->baseConnection()->SetSimulator(&sim);
    host->OpenConnect();

    frmFlowScan* f = frmFlowScan::instance();
    long long heard = 0;
    // Counts every answer on its way to the console.
    auto showPress = gFlowScanReceiver.ShowPress;
    gFlowScanReceiver.ShowPress = [&heard, showPress](const QString& tag, const QString& key) {
        ++heard;
        showPress(tag, key);
    };
    long long sent = 0;
    gFlowScanDisplay.SendRemoteCmd = [&sent](int16_t, int16_t) { ++sent; };

    QStringList tags{QString()};
    for (int k = 1; k <= kKeypads; ++k)
        tags << QString::number(k);
    IniKeyTable(tags);
    for (int k = 1; k <= kKeypads; ++k)
        gtKey[size_t(k)].bytState = ksSigned;
    ReDimRecvKey(1);
    gtMeetInfo.hy_manproper = kKeypads;
    gtMeetInfo.iPresentCount = kKeypads;
    gtFVYA = YaType{};
    gtFVYA.ya_style = 0;
    gScanType = skVote;
    gbFirstPress = false;
    gVoteResult.lTimeLeft = -1;
    Vote* vote = host->vote();
    vote->SetKeyMode(0);
    vote->SetLastPress(1);
    vote->Start();
    gbKeyScanning = true;

    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long want = heard + kKeypads;
        const QString key = QString::number(round++ % 3 + 1);
        for (int k = 1; k <= kKeypads; ++k)
            sim.pressKey(k, key);
        while (heard < want)
            QCoreApplication::processEvents();
        // Three quarter-second ticks; the fourth is the whole second.
        while (f->tickCounter() != 3)
            f->tick();
        state.ResumeTiming();
        f->tick();
    }
    state.counters["pressed"] = double(gVoteResult.iPressed);
    state.counters["live_counts_sent"] = double(sent);
    gbKeyScanning = false;
    delete f;
    frmSDK::Unload();
    gFlowScanDisplay = {};
}
// Each iteration presses 3,000 keypads untimed around a short timed tick; a
// fixed count keeps the library from running it for minutes.
BENCHMARK(BM_WholeSecondTickAfter3000Answers)->Unit(benchmark::kMillisecond)->Iterations(30);
