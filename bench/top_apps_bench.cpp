// One top-applications scan of this machine's processes from /proc: the
// first, which resolves every process's owner, and the steady one, where
// each process that goes on costs one read of its counters.
//
//     build/bench/top_apps_bench

#include <benchmark/benchmark.h>

#include "kit/system/apps/top_apps_ranking.h"

using namespace pellucor::kit;

namespace {

void firstScan(benchmark::State& state) {
    std::int64_t processes = 0;
    for (auto _ : state) {
        TopAppsProbe probe;
        processes = probe.sample({}, {}).processCount;
    }
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(firstScan)->Unit(benchmark::kMillisecond);

void steadyScan(benchmark::State& state) {
    TopAppsProbe probe;
    probe.sample({}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(TopAppsRanking::top(probe.sample({}, {}).usages, TopAppsSort::cpu, 10));
}
BENCHMARK(steadyScan)->Unit(benchmark::kMillisecond);

}  // namespace
