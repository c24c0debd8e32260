// A keypad download run to 3,000 simulated keypads on a 60 by 50 hall, every
// event (a start and a success for each keypad, then the end of the run)
// handled by the download screen: seat painted, status text, progress in the
// dialog, and the record written when the run ends.
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlashTable.h"
#include "data/mdlMeetMap.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SimBaseStation.h"
#include "seating/devices/frmFlash.h"
#include "seating/devices/frmFlashProcess.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// 60 x 50 gives the 3,000 keypads that the run must reach.
constexpr int kRows = 60, kCols = 50;

// Checks the predicate before each pump of the event loop (at most 5 ms at a time), so a predicate
// that is already true returns at once; returns false once ms milliseconds have passed, 60 s by
// default.
template <class Pred> bool Spin(Pred done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

SimBaseStation* Setup()
{
    // The static pointer makes the setup happen once per process; later calls return the same
    // simulator with its hall, record and connection.
    static SimBaseStation* sim = nullptr;
    if (sim)
        return sim;
    bench::EnsureApp();
    // Static, so the folder that the system paths point into lives until the program exits.
    static QTemporaryDir dir;
    BuildSysPath(dir.path());
    for (const QString& p : {gSysPath.FlashRecordFile, gSysPath.FlashRecordKey})
        QDir().mkpath(p);
    // Every message box gets its default answer, so none waits for input.
    SetMsgBoxHandler([](const MsgBoxRequest& r) { return DefaultAnswer(r.style); });
    gSysPar.keyboardtype = 2;
    gSysPar.seatshowtxt = 0;

    IniArySeatMap(kRows, kCols);
    int n = 0;
    // Seat n at row r, column c is n = (r - 1) * 50 + c; for example r = 2, c = 3 gives 53, which
    // is used as seat number, key number and the delegate's seat.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            SeatType& s = gtSeatMap(r, c);
            s.iSeatNo = int16_t(++n);
            s.iBaseNo = 1;
            s.iKeyNo = int16_t(n);
            VoteManType m;
            m.ry_name = QStringLiteral("代表%1").arg(n);
            m.ry_seat = int16_t(n);
            gtVoteMan.push_back(m);
        }
    // The count is the size less one, so the first element of gtVoteMan is not counted.
    giVoteManCount = int16_t(gtVoteMan.size() - 1);

    QStringList entries;
    for (int i = 1; i <= 20; ++i)
        entries << JoinEsc(
            QStringList{QString::number(i), QStringLiteral("0"), QStringLiteral("候选人%1").arg(i)},
            QLatin1Char('<'));
    // Nine fields joined with '|'; the last one holds 20 candidate entries joined with '/', each
    // of three '<'-joined fields.
    const QStringList record{
        QStringLiteral("1"),    QStringLiteral("20"), QStringLiteral("5"),
        QStringLiteral("选举"), QStringLiteral("0"),  QStringLiteral("0"),
        QStringLiteral("0"),    QStringLiteral("0"),  JoinEsc(entries, QLatin1Char('/'))};
    gsFlashTable.resize(1, 1);
    gsFlashTable.at(1, 0) = QStringLiteral("1");
    gsFlashTable.at(1, 1) = JoinEsc(record, QLatin1Char('|'));
    SaveFlashFile(ftElection);
    giFlashMode = 34;

    // With a step of 0, the simulator is attached before OpenConnect so that the connection uses
    // it.
    sim = new SimBaseStation(kRows * kCols);
    sim->setStepMs(0);
    frmSDK* host = frmSDK::instance();
    host->baseConnection()->SetSimulator(sim);
    host->OpenConnect();
    // Waits for the pending delay, then calls the delay timer's handler directly instead of
    // waiting for it, then waits for base state 1; the Spin results are not checked.
    Spin([host] { return host->delayPending(); });
    host->tmrDelay_Timer();
    Spin([] { return gBaseState == 1; });
    frmFlashProcess::ShowFlash(0, QStringLiteral("单个选举名单 选举"));
    return sim;
}

void BM_DownloadRun3000(benchmark::State& state)
{
    Setup();
    frmFlashProcess* dialog = frmFlashProcess::instance();
    frmFlash* screen = frmFlash::instance();
    for (auto _ : state) {
        dialog->RunFlash(true, true);
        // Each iteration must end with the screen no longer flashing and all 3,000 keypads counted
        // as successes; otherwise it is marked as an error.
        if (!Spin([screen] { return !screen->flashing(); }))
            state.SkipWithError("the run did not end");
        if (screen->GetSuccCount() != kRows * kCols)
            state.SkipWithError("not every keypad succeeded");
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_DownloadRun3000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
