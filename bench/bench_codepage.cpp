/*
 * Times vt::CodePage::LeftBytes on one mixed Chinese and Latin string, with 14 as its limit.
 */
#include "core/CodePage.h"

#include <benchmark/benchmark.h>

static void BM_LeftBytes(benchmark::State& state)
{
    const QString s = QString::fromUtf8("代表大会第一次会议关于Vantrelle的表决议案");
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::CodePage::LeftBytes(s, 14));
}
BENCHMARK(BM_LeftBytes);
