// Costs of the rich-text layer and of the pictures the display screens
// make: a projection page read and written, a display text printed, and the
// chairman-screen JPEG written.
#include "core/PicFile.h"
#include "core/mdlPicEffect.h"
#include "core/rtf/Rtf.h"

#include "BenchSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace
{

// A long page in the style of a Chinese word processor: GBK bytes, font and
// colour changes, a skipped picture.
QByteArray Page()
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1 ";
    for (int i = 0; i < 200; ++i)
        rtf +=
            "\\pard\\qc\\cf1\\f0\\fs48 \\'b5\\'da\\'d2\\'bb\\'cf\\'ee\\'a3\\'ba\\cf0\\f1\\b Budget item \\b0 "
            "{\\pict\\pngblip 89504e470d0a1a0a}\\'cd\\'b6\\'c6\\'b1\\'bd\\'e1\\'b9\\'fb\\par\r\n";
    return rtf + "}";
}

void BM_ReadRtf(benchmark::State& state)
{
    vt::bench::EnsureApp<QGuiApplication>();
    const QByteArray page = Page();
    for (auto _ : state) {
        QTextDocument doc;
        vt::rtf::ReadRtf(page, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_ReadRtf);

void BM_WriteRtf(benchmark::State& state)
{
    vt::bench::EnsureApp<QGuiApplication>();
    QTextDocument doc;
    vt::rtf::ReadRtf(Page(), &doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::rtf::WriteRtf(doc));
}
BENCHMARK(BM_WriteRtf);

void BM_PrintTxt(benchmark::State& state)
{
    vt::bench::EnsureApp<QGuiApplication>();
    vt::PicBox box;
    box.move(0, 0, 15360, 2400);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(36);
    box.setFont(f);
    const QString text = QStringLiteral("第一次全体会议\r\n关于预算的表决");
    for (auto _ : state)
        vt::PrintTxt(box, text, 0);
}
BENCHMARK(BM_PrintTxt);

void BM_SaveChairmanJpeg(benchmark::State& state)
{
    vt::bench::EnsureApp<QGuiApplication>();
    QImage screen(1024, 768, QImage::Format_RGB32);
    screen.fill(QColor(14, 95, 167));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.jpg"));
    for (auto _ : state)
        vt::SavePicToFile(screen, path, 80);
}
BENCHMARK(BM_SaveChairmanJpeg);

} // namespace
