#include "layout/snap_areas.h"

#include <benchmark/benchmark.h>

using namespace pellucor;

// One pointer movement of a title-bar drag along the bottom edge of the last
// of three screens, as the drag snapper asks on every event.
static void BM_HitTestAlongAnEdge(benchmark::State& state) {
    auto screen = [](Rect frame) { return SnapScreen{"S", frame, frame, {}, {}, {}}; };
    const std::vector<SnapScreen> screens{screen(Rect(0, 0, 1920, 1080)), screen(Rect(1920, 0, 1080, 1920)),
                                          screen(Rect(3000, 0, 2560, 1440))};
    const SnapAreaLayout& landscape = SnapAreaLayout::landscape();
    const SnapAreaLayout& portrait = SnapAreaLayout::portrait();
    std::optional<SnapArea> previous;
    double x = 3000;
    for (auto _ : state) {
        previous = SnapAreas::area(screens, landscape, portrait, previous, SnapMargins::standard(), {x, 2});
        benchmark::DoNotOptimize(previous);
        x = x >= 5560 ? 3000 : x + 7;
    }
}
BENCHMARK(BM_HitTestAlongAnEdge);
