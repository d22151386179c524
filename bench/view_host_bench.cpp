// Evaluating and laying out a panel-sized view tree, as every event does.

#include <benchmark/benchmark.h>

#include "platform/ui/view_host.h"

using namespace pellucor::platform::ui;
using pellucor::platform::Size;

namespace {

// One key tile: a small picture over a label, with a background that depends on the hover state.
struct Tile {
    int n;
    State<bool> hovering{false};
    View body() const {
        // The hover handler captures a copy of the tile, so it doesn't depend on the temporary
        // that `panel` creates.
        return VStack(HorizontalAlignment::center, 4,
                      {fill(RoundedRectangle(4), Color::black().opacity(0.1)).frame(31, 20),
                       Text("⌃⌥" + std::to_string(n))})
            .frame(Frame().maxWidth(infinity))
            .frame(std::nullopt, 44)
            .background(fill(RoundedRectangle(10), *hovering ? Color::hex(0x0A6FE8) : Color::clear()))
            .onHover([self = *this](bool h) { self.hovering.set(h); });
    }
};

// Seven headings, each followed by a grid of six tiles in eight columns, so two columns stay
// empty. Numbers advance by 8 a group: 0 to 5, then 8 to 13.
View panel() {
    std::vector<View> groups;
    for (int g = 0; g < 7; ++g) {
        std::vector<View> tiles;
        for (int i = 0; i < 6; ++i)
            tiles.push_back(Tile{g * 8 + i});
        groups.push_back(Text("Group " + std::to_string(g)).font(Font::system(11.5, Font::Weight::semibold)));
        groups.push_back(LazyVGrid(std::vector<GridItem>(8, GridItem::flexible(10, infinity, 4)),
                                   HorizontalAlignment::center, 4, tiles));
    }
    return VStack(HorizontalAlignment::leading, 5, groups).padding(10).frame(364, std::nullopt).fixedSize();
}

}  // namespace

static void BM_EvaluateAndLayOut(benchmark::State& state) {
    ViewHost host(panel(), std::nullopt);
    for (auto _ : state) {
        // Without this, later updates could find nothing changed and measure no work.
        host.invalidate();
        host.update();
        benchmark::DoNotOptimize(host.root());
    }
}
BENCHMARK(BM_EvaluateAndLayOut);

static void BM_HoverAcrossTiles(benchmark::State& state) {
    ViewHost host(panel(), std::nullopt);
    // Gives the host a layout before the first mouse move, outside the timing.
    host.update();
    double x = 12;
    for (auto _ : state) {
        host.mouseMoved({x, 40});
        // Steps from 12 to 356 in nine stops, then starts over.
        x = x > 340 ? 12 : x + 43;
    }
}
BENCHMARK(BM_HoverAcrossTiles);
