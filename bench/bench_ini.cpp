// Start-up settings from a large Vote.ini: the shipped settings plus two
// lines of 10 MB each (no setting of ours), read key by key by LoadSysPar.
#include "BenchSupport.h"
#include "core/SysPar.h"
#include "core/mdlSys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace vt;

void BM_LoadSysPar20MBVoteIni(benchmark::State& state)
{
    bench::EnsureApp();
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/SysRes/SysData/");
    QDir().mkpath(data);
    QFile shipped(QStringLiteral(VT_BUILD_SYSRES "/SysData/Vote.ini"));
    if (!shipped.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no shipped Vote.ini");
        return;
    }
    QByteArray text = shipped.readAll();
    const QByteArray big(10 * 1024 * 1024, 'x');
    text += "\r\n[notes]\r\nfirst=" + big + "\r\nsecond=" + big + "\r\n";
    const QString ini = data + QStringLiteral("Vote.ini");
    {
        QFile out(ini);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            state.SkipWithError("cannot write Vote.ini");
            return;
        }
    }
    qint64 second = 0;
    for (auto _ : state) {
        // A file changed since the last load is read again, as at a real start.
        state.PauseTiming();
        {
            QFile touch(ini);
            touch.open(QIODevice::ReadWrite);
            touch.setFileTime(QDateTime::currentDateTime().addSecs(++second), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        LoadSysPar(dir.path());
    }
    state.counters["file_MB"] = double(text.size()) / (1024 * 1024);
    state.counters["resultpageline"] = gSysPar.resultpageline;
    BuildSysPath(QString());
}
BENCHMARK(BM_LoadSysPar20MBVoteIni)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
