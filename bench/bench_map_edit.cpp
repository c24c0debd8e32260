// Device maintenance on a large hall: confirming the seat table of a 100 by
// 100 map (every row converted and checked for clashing seat numbers and
// keypad addresses, then drawn), and 3,000 online-test answers reaching their
// seats through ShowPress.
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "seating/devices/SeatAddressIndex.h"
#include "seating/devices/frmMapEdit.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

void EnsureApp()
{
    if (bench::EnsureApp()) {
        static QTemporaryDir dir;
        BuildSysPath(dir.path());
        // No box may wait for a hand.
        SetMsgBoxHandler([](const MsgBoxRequest& r) { return DefaultAnswer(r.style); });
    }
}

// A hall of rows x cols seats with automatic numbers and addresses.
frmMapEdit* Hall(int rows, int cols)
{
    EnsureApp();
    IniArySeatMap(int16_t(rows), int16_t(cols));
    int n = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            SeatType& s = gtSeatMap(r, c);
            const auto [b, k] = AutoSeatAddress(++n, 4096);
            s.iSeatNo = int16_t(n);
            s.iBaseNo = b;
            s.iKeyNo = k;
        }
    frmMapEdit* f = frmMapEdit::instance();
    f->resize(1600, 1000);
    f->FlashSeatMap(rows, cols, false);
    return f;
}

void BM_ConfirmSeatTable100x100(benchmark::State& state)
{
    frmMapEdit* f = Hall(100, 100);
    f->FlashSeatTable(true);
    for (auto _ : state) {
        const bool ok = f->SaveSeatTable();
        if (!ok)
            state.SkipWithError("the table was refused");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ConfirmSeatTable100x100)->Unit(benchmark::kMillisecond);

void BM_OnlineAnswers3000(benchmark::State& state)
{
    frmMapEdit* f = Hall(60, 50);
    gScanType = skHardwareTest;
    QStringList tags;
    for (int k = 1; k <= 3000; ++k)
        tags << QString::number(k);
    const QString volts = QStringLiteral("3.95");
    for (auto _ : state) {
        for (const QString& t : tags)
            f->ShowPress(t, volts);
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_OnlineAnswers3000)->Unit(benchmark::kMillisecond);

} // namespace
