// The template designer at 1920 x 1080: 1,000 mouse moves of a box drag, each
// erasing and drawing the snapped band and reporting it through PointChange
// to a handler that writes the four coordinate labels, as the designer's does.
// The canvas itself is not repainted per move; only the band's outline is
// marked for the next paint.
#include "core/Twips.h"
#include "core/widgets/TextElement.h"
#include "templates/clsHandle.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

using namespace vt;

namespace {

void BM_DragMoves(benchmark::State& state)
{
    bench::EnsureApp();
    QWidget back;
    back.resize(1920, 1080);
    auto* box = new TextElement(&back);
    box->box().move(PxToTwips(300), PxToTwips(300), PxToTwips(400), PxToTwips(120));
    clsHandle h;
    h.Init(&back);
    h.SetGridStepX(15);
    h.SetGridStepY(15);
    QLabel labels[4];
    QObject::connect(&h, &clsHandle::PointChange, [&](QWidget*, float x, float y, float w, float hh, bool) {
        labels[0].setText(QStringLiteral("X:") + QString::number(double(x)));
        labels[1].setText(QStringLiteral("Y:") + QString::number(double(y)));
        labels[2].setText(QStringLiteral("W:") + QString::number(double(w)));
        labels[3].setText(QStringLiteral("H:") + QString::number(double(hh)));
    });
    back.show();
    for (auto _ : state) {
        h.DragBegin(box, QPointF(310, 310));
        for (int i = 0; i < 1000; ++i) {
            const QPointF p(310 + (i % 800), 310 + (i % 500) * 0.9);
            QMouseEvent move(QEvent::MouseMove, p, back.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(&back, &move);
        }
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(310, 310), back.mapToGlobal(QPointF(310, 310)),
                       Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(&back, &up);
    }
    state.counters["per_move"] = benchmark::Counter(
        double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DragMoves)->Unit(benchmark::kMillisecond);

} // namespace
