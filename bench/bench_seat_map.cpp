// Repainting a hall on a 1920 x 1080 surface: DrawMap alone and with the
// widget showing its surface, for a square hall of 60 by 60 and a wide one of
// 30 by 100; then seats coloured one by one and a rubber band dragged across
// the 60 by 60 hall.
#include "controls/utlSeatMap.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

// Seat numbers in the centre and keypad numbers bottom right, an aisle every
// eleventh column and a few seats without delegates (3,211 seats of 60 by 60).
void Fill(utlSeatMap& map, int rows = 60, int cols = 60)
{
    map.resize(1920, 1080);
    map.setRows(int16_t(rows));
    map.setCols(int16_t(cols));
    map.Refresh();
    map.setVisibleSeatTxt(14);
    int no = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            map.setRow(int16_t(r));
            map.setCol(int16_t(c));
            if (c % 11 == 0) {
                map.setSeatState(1);
                continue;
            }
            ++no;
            map.setSeatState(no % 37 == 0 ? 2 : 0);
            map.setSeatText(QString::number(no));
            map.setSeatRightFootnote(QString::number(1000 + no));
        }
}

// DrawMap keeps the last map and draws again only what changed, so each
// case changes what a host changes before redrawing: the seat colour, which
// redraws every cell (BM_DrawMap, BM_DrawMapAndRepaint); nothing; the
// captions of one seat in ten (a live tick); or every caption, each then
// printed for the first time.
enum Change { kNothing, kTenthOfCaptions, kSeatColour, kEveryCaption };

void Redraw(benchmark::State& state, Change change, bool repaint)
{
    bench::EnsureApp();
    utlSeatMap map;
    const int rows = int(state.range(0)), cols = int(state.range(1));
    Fill(map, rows, cols);
    map.DrawMap();
    QPixmap target(map.size());
    int round = 0;
    for (auto _ : state) {
        ++round;
        switch (change) {
        case kNothing:
            break;
        case kTenthOfCaptions:
        case kEveryCaption:
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (change == kTenthOfCaptions && (r * cols + c + round) % 10 != 0)
                        continue;
                    map.setRow(int16_t(r));
                    map.setCol(int16_t(c));
                    map.setSeatText(QString::number(r * cols + c + round));
                }
            break;
        case kSeatColour:
            map.setColorSeat(round % 2 ? 0x004B0000 : 0x00500000);
            break;
        }
        map.DrawMap();
        if (repaint)
            map.render(&target);
        benchmark::DoNotOptimize(map.AvailSeat());
    }
}

void BM_DrawMap(benchmark::State& state) { Redraw(state, kSeatColour, false); }
void BM_DrawMapAndRepaint(benchmark::State& state) { Redraw(state, kSeatColour, true); }
void BM_DrawMapAndRepaint_Unchanged(benchmark::State& state) { Redraw(state, kNothing, true); }
void BM_DrawMapAndRepaint_TenthOfCaptions(benchmark::State& state) { Redraw(state, kTenthOfCaptions, true); }
void BM_DrawMapAndRepaint_EveryCaption(benchmark::State& state) { Redraw(state, kEveryCaption, true); }

#define HALLS ArgNames({"rows", "cols"})->Args({60, 60})->Args({30, 100})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DrawMap)->HALLS;
BENCHMARK(BM_DrawMapAndRepaint)->HALLS;
BENCHMARK(BM_DrawMapAndRepaint_Unchanged)->HALLS;
BENCHMARK(BM_DrawMapAndRepaint_TenthOfCaptions)->HALLS;
BENCHMARK(BM_DrawMapAndRepaint_EveryCaption)->HALLS;

void BM_ColourEverySeat60x60(benchmark::State& state)
{
    bench::EnsureApp();
    utlSeatMap map;
    Fill(map);
    map.DrawMap();
    int32_t colour = 0x00FF00;
    for (auto _ : state) {
        for (int r = 1; r <= 60; ++r)
            for (int c = 1; c <= 60; ++c)
                map.SetAvileSeatShow(int16_t(r), int16_t(c), colour);
        colour ^= 0x00FFFF;
    }
}
BENCHMARK(BM_ColourEverySeat60x60)->Unit(benchmark::kMillisecond);

void BM_WidgetRepaint60x60(benchmark::State& state)
{
    bench::EnsureApp();
    utlSeatMap map;
    Fill(map);
    map.DrawMap();
    QPixmap target(map.size());
    for (auto _ : state)
        map.render(&target);
}
BENCHMARK(BM_WidgetRepaint60x60)->Unit(benchmark::kMillisecond);

void BM_RubberBandAcross60x60(benchmark::State& state)
{
    bench::EnsureApp();
    utlSeatMap map;
    Fill(map);
    map.DrawMap();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), map.mapToGlobal(QPointF(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &e);
    };
    for (auto _ : state) {
        send(QEvent::MouseButtonPress, map.CellRect(1, 1).center(), Qt::LeftButton);
        for (int k = 1; k <= 60; ++k)
            send(QEvent::MouseMove, map.CellRect(k, k).center(), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, map.CellRect(60, 60).center(), Qt::NoButton);
    }
}
BENCHMARK(BM_RubberBandAcross60x60)->Unit(benchmark::kMillisecond);

} // namespace
