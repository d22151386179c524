#include "layout/snap_calculator.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace pellucor;

namespace {

// Three displays side by side, one with the Dock, the sibling bar and Stage
// Manager, as the engine would describe them.
std::vector<SnapScreen> threeScreens() {
    SnapScreen left{"L", Rect(-1920, 0, 1920, 1080), Rect(-1920, 0, 1920, 1055), {}, {}, {}};
    SnapScreen main{"M",
                    Rect(0, 0, 1512, 982),
                    Rect(0, 70, 1512, 874),
                    StageStrip{StageStrip::Side::left, 190},
                    VeskStrip{VeskStrip::Edge::bottom, 76},
                    {}};
    SnapScreen right{"R", Rect(1512, -200, 1080, 1920), Rect(1512, -200, 1080, 1895), {}, {}, {}};
    return {left, main, right};
}

// One request per action for a window on the main display that was last
// snapped by the same action, with learned limits.
std::vector<SnapRequest> requests() {
    const auto screens = threeScreens();
    std::vector<SnapRequest> all;
    for (WindowAction action : WindowAction::allCases()) {
        SnapRequest r{action,
                      Rect(200, 150, 756, 600),
                      screens,
                      std::nullopt,
                      SnapRecord{action, SubAction::leftThird, Rect(200, 150, 756, 600), 2},
                      Rect(100, 100, 800, 600),
                      SizeLimits{Size(400, 300), Size(2000, 1500)},
                      true,
                      SnapSettings{10, RepeatMode::acrossAndCycle, 0.9, 30}};
        all.push_back(std::move(r));
    }
    return all;
}

void BM_CalculateEveryAction(benchmark::State& state) {
    const auto all = requests();
    for (auto _ : state) {
        for (const SnapRequest& r : all)
            benchmark::DoNotOptimize(SnapCalculator::calculate(r));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_CalculateEveryAction);

void BM_CalculateOneAction(benchmark::State& state) {
    const SnapRequest r = requests()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(r.action.rawValue()));
    for (auto _ : state)
        benchmark::DoNotOptimize(SnapCalculator::calculate(r));
}
BENCHMARK(BM_CalculateOneAction)->DenseRange(0, static_cast<int>(WindowAction::count) - 1);

}  // namespace
