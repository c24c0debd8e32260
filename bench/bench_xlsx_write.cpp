// Writing a 3,000-delegate report of 11 columns to .xlsx, against openpyxl
// writing the same texts. Run: build/bench/bench_bench_xlsx_write
// The "ratio" counter of BM_RatioToOpenpyxl is openpyxl's time over ours.
#include "core/SysPar.h"
#include "core/office/mdlMSExcel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

// The header is row 0, so the 3,000 delegates are rows 1 to 3,000.
const int kRows = 3001; // header and 3,000 delegates
const int kCols = 11;

// Row 0 gives the headers 列1 to 列11. Columns 4, 5, 7, 8 and 9 fall to the default text. For
// example, r = 7, c = 3 gives 第8代表团 (7 % 35 + 1), and odd rows give 男 in column 2.
QString CellText(int r, int c)
{
    if (r == 0)
        return QStringLiteral("列%1").arg(c + 1);
    switch (c) {
    case 0:
        return QString::number(r);
    case 1:
        return QStringLiteral("代表%1").arg(r);
    case 2:
        return r % 2 ? QStringLiteral("男") : QStringLiteral("女");
    case 3:
        return QStringLiteral("第%1代表团").arg(r % 35 + 1);
    case 6:
        return QString::number(1000 + r);
    case 10:
        // Minutes are r % 60, padded to two digits: r = 65 gives 09:05.
        return QStringLiteral("2024-03-05 09:%1").arg(r % 60, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("文字%1-%2").arg(r).arg(c);
    }
}

// Fills every cell of the 3,001 by 11 table through CellText, so the timed loops measure writing
// only, not building texts.
vt::TextTable Data()
{
    vt::TextTable t(kRows, kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            t.at(r, c) = CellText(r, c);
    return t;
}

// The same rows in Python, written by openpyxl; prints the best of n runs in seconds.
const char* kOpenpyxl = R"(
import sys, time, openpyxl
rows, cols, n, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def text(r, c):
    if r == 0: return "列%d" % (c + 1)
    return {0: str(r), 1: "代表%d" % r, 2: "男" if r % 2 else "女", 3: "第%d代表团" % (r % 35 + 1),
            6: str(1000 + r), 10: "2024-03-05 09:%02d" % (r % 60)}.get(c, "文字%d-%d" % (r, c))
data = [[text(r, c) for c in range(cols)] for r in range(rows)]
best = None
for _ in range(n):
    t = time.perf_counter()
    wb = openpyxl.Workbook(); ws = wb.active
    for row in data: ws.append(row)
    wb.save(path)
    d = time.perf_counter() - t
    best = d if best is None or d < best else best
print(best)
)";

// Prefers the system interpreter at its fixed path and otherwise leaves the lookup to PATH.
QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// The script gets rows, cols, runs and path as arguments and times itself, so interpreter start-up
// and building its data are not counted. A failure to finish within 600,000 ms (10 minutes), or a
// nonzero exit, gives -1, and callers treat that as a skip.
double OpenpyxlSeconds(const QString& path, int runs)
{
    QProcess p;
    p.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxl), QString::number(kRows),
                       QString::number(kCols), QString::number(runs), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

// The temporary folder lives as long as Setup does, and the writer's output goes there. The
// document opener is replaced by one that only returns true, so no written file is opened.
struct Setup {
    QTemporaryDir dir;
    Setup()
    {
        vt::SetOfficeOutputFolder(dir.path());
        vt::SetDocumentOpener([](const QString&) { return true; });
    }
};

// Keeps the shortest of the runs. A best of -1 means none yet, so zero runs returns -1.
double OurSeconds(const vt::TextTable& data, int runs)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        vt::SetExcelTableData(QString(), data);
        const double s = t.nsecsElapsed() / 1e9;
        best = best < 0 || s < best ? s : best;
    }
    return best;
}

} // namespace

static void BM_SetExcelTableData_3000x11(benchmark::State& state)
{
    Setup setup;
    const vt::TextTable data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::SetExcelTableData(QString(), data));
}
BENCHMARK(BM_SetExcelTableData_3000x11)->Unit(benchmark::kMillisecond);

static void BM_Openpyxl_3000x11(benchmark::State& state)
{
    Setup setup;
    const QString path = setup.dir.filePath(QStringLiteral("py.xlsx"));
    for (auto _ : state) {
        const double s = OpenpyxlSeconds(path, 1);
        if (s < 0) {
            state.SkipWithError("python3-openpyxl did not run");
            return;
        }
        // With manual time, each iteration counts the Python-measured save time, not the wall time
        // of the process.
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_Openpyxl_3000x11)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_RatioToOpenpyxl(benchmark::State& state)
{
    Setup setup;
    const vt::TextTable data = Data();
    for (auto _ : state) {
        const double ours = OurSeconds(data, 10);
        const double theirs = OpenpyxlSeconds(setup.dir.filePath(QStringLiteral("py.xlsx")), 3);
        if (theirs < 0) {
            state.SkipWithError("python3-openpyxl did not run");
            return;
        }
        state.counters["ours_ms"] = ours * 1000;
        state.counters["openpyxl_ms"] = theirs * 1000;
        // Above 1 means ours is faster: openpyxl at 0.9 s against ours at 0.3 s gives 3.
        state.counters["ratio"] = theirs / ours;
    }
}
BENCHMARK(BM_RatioToOpenpyxl)->Iterations(1)->Unit(benchmark::kMillisecond);
