#include "layout/size_grid.h"

#include <benchmark/benchmark.h>

using namespace pellucor;

// A pick is recomputed whenever the selection changes; a single cell matches
// no action, so every pickable action is tried first.
static void BM_PlainPick(benchmark::State& state) {
    const std::vector<SnapScreen> screens{SnapScreen{"S", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), {}, {}, {}}};
    const SnapSettings settings{10, RepeatMode::cycleSizes, 0.9, 30};
    for (auto _ : state) {
        auto pick = SizeGrid::pick(GridSelection({2, 1}), PickerGrid(), Rect(100, 100, 600, 400), screens, 0, {}, true,
                                   settings);
        benchmark::DoNotOptimize(pick);
    }
}
BENCHMARK(BM_PlainPick);

// The whole grid matches maximize after the halves, corners, thirds, fourths and sixths.
static void BM_MatchedPick(benchmark::State& state) {
    const std::vector<SnapScreen> screens{SnapScreen{"S", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), {}, {}, {}}};
    const SnapSettings settings{10, RepeatMode::cycleSizes, 0.9, 30};
    for (auto _ : state) {
        auto pick = SizeGrid::pick(GridSelection::whole(6, 4), PickerGrid(), Rect(100, 100, 600, 400), screens, 0, {},
                                   true, settings);
        benchmark::DoNotOptimize(pick);
    }
}
BENCHMARK(BM_MatchedPick);
