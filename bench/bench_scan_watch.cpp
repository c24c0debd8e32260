// The keypad status monitor of a hall of 3,000 seats (50 rows of 60) after
// 3,000 sign-in answers: DrawSeat when one more keypad changed, and when
// every seat changed colour and the not-signed-in list is rebuilt.
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/mdlSys.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "live/frmControl.h"
#include "live/frmScanWatch.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

constexpr int kRows = 50;
constexpr int kCols = 60;

// Seat (r, c) holds keypad and seat number (r - 1) * 60 + c and one delegate;
// every keypad has signed in.
frmScanWatch* Monitor()
{
    // Points the system paths at the parent of the build's resource folder, then loads the show
    // parameters from there before the seat map is built.
    bench::EnsureApp();
    QDir sysRes(QStringLiteral(VT_BUILD_SYSRES));
    sysRes.cdUp();
    BuildSysPath(sysRes.absolutePath());
    LoadShowPar();
    gSysPar.control = 0;
    gSysPar.seatshowkeytag = 0;
    gSysPar.seatshowtxt = 2;
    gtMeetInfo = MeetInfoType();
    IniArySeatMap(kRows, kCols);
    // Slot 0 of the delegate list and of the tag list is an empty entry, so delegate n and tag n
    // both sit at index n and match keypad n.
    gtVoteMan.assign(1, VoteManType{});
    QStringList tags{QString()};
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            // Numbers run row by row: seat (2, 1) gets 61 and seat (50, 60) gets 3,000.
            const int n = (r - 1) * kCols + c;
            SeatType& s = gtSeatMap(r, c);
            s.lSeatState = ssSeat;
            s.lShowState = ssSeat;
            s.iSeatNo = int16_t(n);
            s.iKeyNo = int16_t(n);
            VoteManType m;
            m.ry_id = n;
            m.ry_seat = int16_t(n);
            m.ry_name = QStringLiteral("代表%1").arg(n);
            m.KeyTag = GetSeatKeyTag(int16_t(r), int16_t(c));
            tags << m.KeyTag;
            gtVoteMan.push_back(m);
        }
    giVoteManCount = int16_t(kRows * kCols);
    IniKeyTable(tags);
    // Replaces the console's modal runner with one that does nothing, so nothing can block the
    // benchmark.
    frmControl::runModal = [](QWidget*) {};
    frmScanWatch* w = frmScanWatch::instance();
    w->resize(1920, 1080);
    w->ShowWatchScan(1, true, QStringLiteral("签到"));
    // Every keypad starts as signed in, and the first DrawSeat draws that state, so each timed
    // DrawSeat redraws only what its loop changed afterwards.
    for (int k = 1; k <= giKeyCount; ++k)
        gtKey[size_t(k)].bytState = ksSigned;
    w->DrawSeat();
    return w;
}

void BM_DrawSeatOneMoreAnswer(benchmark::State& state)
{
    frmScanWatch* w = Monitor();
    int k = 1;
    for (auto _ : state) {
        KeyType& key = gtKey[size_t(k)];
        // Only one keypad flips per iteration, between signed and pressed-but-unsigned. The index
        // walks 1 to giKeyCount and wraps: 3,000 % 3,000 + 1 gives 1.
        key.bytState = key.bytState == ksSigned ? ksPressedUnsigned : ksSigned;
        w->DrawSeat();
        k = k % giKeyCount + 1;
    }
    frmScanWatch::Unload();
}
BENCHMARK(BM_DrawSeatOneMoreAnswer)->Unit(benchmark::kMillisecond);

void BM_DrawSeatEverySeatChanged(benchmark::State& state)
{
    frmScanWatch* w = Monitor();
    uint8_t st = ksSigned;
    for (auto _ : state) {
        // Every keypad alternates between none and signed, so every seat changes colour on each
        // DrawSeat and the not-signed-in list is rebuilt.
        st = st == ksSigned ? ksNone : ksSigned;
        for (int k = 1; k <= giKeyCount; ++k)
            gtKey[size_t(k)].bytState = st;
        w->DrawSeat();
    }
    frmScanWatch::Unload();
}
BENCHMARK(BM_DrawSeatEverySeatChanged)->Unit(benchmark::kMillisecond);

} // namespace
