// The main loop's own costs: handing over blocks, scheduling and cancelling
// delayed work (debounces re-made on every event), and stepping virtual time
// through many timers.

#include "platform/foundation/run_loop.h"
#include "platform/foundation/virtual_main_loop.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace pellucor::platform {
namespace {

void BM_AsyncThenDrain(benchmark::State& state) {
    VirtualMainLoop loop;
    const auto count = static_cast<int>(state.range(0));
    int ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            RunLoop::main().async([&ran] { ++ran; });
        loop.drain();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AsyncThenDrain)->Arg(1)->Arg(1000);

// A debounce: each event cancels the pending item and schedules a new one,
// with many other timers waiting.
void BM_DebounceWithTimersPending(benchmark::State& state) {
    VirtualMainLoop loop;
    std::vector<Timer> others;
    for (int i = 0; i < state.range(0); ++i)
        others.push_back(RunLoop::main().every(1 + i * 0.01, 0.1, [] {}));
    WorkItem pending;
    for (auto _ : state) {
        pending.cancel();
        pending = RunLoop::main().after(0.3, [] {});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebounceWithTimersPending)->Arg(0)->Arg(1000);

// One virtual second of a 60 Hz repeating timer.
void BM_AdvanceThroughRepeatingTimer(benchmark::State& state) {
    VirtualMainLoop loop;
    int ticks = 0;
    auto timer = RunLoop::main().every(1.0 / 60, 0.005, [&ticks] { ++ticks; });
    for (auto _ : state)
        loop.advance(1);
    benchmark::DoNotOptimize(ticks);
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_AdvanceThroughRepeatingTimer);

}  // namespace
}  // namespace pellucor::platform
