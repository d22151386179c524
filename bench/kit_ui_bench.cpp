// What the kit costs to draw: the dawn artwork's one decode, a screen-sized
// desktop picture on it, and a settings control laid out and drawn.

#include <benchmark/benchmark.h>

#include "kit/almanac/pellucor_dawn.h"
#include "kit/ui/desktop_picture.h"
#include "kit/ui/house_segmented.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/renderer.h"
#include "platform/render/svg_image.h"

namespace {

using namespace pellucor;
using namespace pellucor::platform::ui;

// Each pass hands the SVG text straight to decodeSvgImage instead of asking PellucorDawn::image(),
// so the decoding itself is what gets timed.
void DecodeDawnArtwork(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::render::decodeSvgImage(PellucorDawn::svgText()));
}
BENCHMARK(DecodeDawnArtwork)->Unit(benchmark::kMillisecond);

void DrawDesktopPictureOfAScreen(benchmark::State& state) {
    platform::VirtualMainLoop loop;
    ViewHost host(View(DesktopPicture{true}), Size{1512, 982});
    // Called once ahead of the loop, its result unused, so that the artwork's decode is not
    // counted in the first timed frame.
    PellucorDawn::image();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::render::renderHost(host, 1));
}
BENCHMARK(DrawDesktopPictureOfAScreen)->Unit(benchmark::kMillisecond);

void DrawSegmentedControl(benchmark::State& state) {
    platform::VirtualMainLoop loop;
    auto chosen = std::make_shared<int>(1);
    // The choice is a plain int shared by both closures. Writing to it tells the host nothing,
    // which is why the loop invalidates the host by hand.
    Binding<int> selection([chosen] { return *chosen; }, [chosen](int v) { *chosen = v; });
    ViewHost host(View(HouseSegmented<int>{selection, {{0, "Left", {}}, {1, "Fill", {}}, {2, "Right", {}}}}),
                  Size{320, 42});
    int next = 0;
    // The choice starts at 1 and then runs 0, 1, 2, 0, so every frame shows another segment than
    // the one before it.
    for (auto _ : state) {
        *chosen = next++ % 3;
        host.invalidate();
        benchmark::DoNotOptimize(platform::render::renderHost(host, 2));
    }
}
BENCHMARK(DrawSegmentedControl)->Unit(benchmark::kMicrosecond);

}  // namespace
