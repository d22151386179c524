// A panel-sized tree at 2x over a screen's backdrop: one whole frame as the
// renderer drew it before it kept anything, one whole frame through the
// damage renderer, and one frame after the hover moves from one tile to the
// next (evaluation, layout and the damaged drawing).

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/panel_bench_tree.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/damage_renderer.h"
#include "platform/render/pango_text_measurer.h"

namespace {

using namespace pellucor;
using namespace pellucor::platform;
using namespace pellucor::platform::ui;
namespace render = pellucor::platform::render;

// Both the layout and the drawing use this size, and so does the divisor of damagedShare: 320 x
// 500 = 160,000 square units before the 2x scale.
const Size panelSize{320, 500};

// Member order matters: the loop is built before the host and destroyed after it, and behind keeps
// a pointer to screen, so screen must come first and the fixture must stay where it was built.
struct PanelFixture {
    VirtualMainLoop loop;
    ViewHost host{bench::panelBenchTree(), panelSize};
    render::Canvas screen{{600, 700}, 2};
    render::Backdrop behind{&screen, {140, 100}};
    std::vector<std::string> tiles;

    PanelFixture() {
        host.setTextMeasurer(std::make_shared<render::PangoTextMeasurer>());
        screen.fill(render::Path().addRect({0, 0, 600, 700}),
                    render::Paint::linear({{{0.1, 0.2, 0.5, 1}, 0}, {{0.8, 0.5, 0.3, 1}, 1}}, {0, 0}, {1, 1}));
        host.update();
        // Picks the elements that carry a hover effect and for which locate finds a BenchTile
        // component. Their identities are kept as strings, which do not depend on the element
        // references found here.
        for (const auto& ref : host.findAll([](const Element& e) {
                 return e.effectAs<ui::detail::HoverEffect>() && e.locate([](const Element& x) {
                     return x.componentName.find("BenchTile") != std::string::npos;
                 });
             }))
            tiles.push_back(ref.identity());
    }
    render::DamageRenderer::Frame frame() const { return {panelSize, 2, {}, behind, std::nullopt}; }
};

void BM_PanelWholeFrameBeforeAt2x(benchmark::State& state) {
    PanelFixture f;
    render::Canvas canvas(panelSize, 2);
    for (auto _ : state) {
        // Makes the tree stale, so that the update below has evaluation and layout to do in each
        // pass.
        f.host.invalidate();
        f.host.update();
        // The canvas is reused, so without this translucent parts would build up over the previous
        // pass's pixels.
        canvas.clear({0, 0, 0, 0});
        render::Renderer(canvas, f.behind).draw(*f.host.root());
    }
}
BENCHMARK(BM_PanelWholeFrameBeforeAt2x)->Unit(benchmark::kMillisecond);

void BM_PanelWholeFrameAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    for (auto _ : state) {
        f.host.invalidate();
        f.host.update();
        // Drops what the renderer kept from the last pass; otherwise an unchanged tree would not
        // cost a whole frame.
        drawing.invalidate();
        benchmark::DoNotOptimize(&drawing.draw(f.host.root(), f.frame()));
    }
}
BENCHMARK(BM_PanelWholeFrameAt2x)->Unit(benchmark::kMillisecond);

// The drawing alone, the tree laid out once.
void BM_PanelWholeDrawingAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    for (auto _ : state) {
        drawing.invalidate();
        benchmark::DoNotOptimize(&drawing.draw(f.host.root(), f.frame()));
    }
}
BENCHMARK(BM_PanelWholeDrawingAt2x)->Unit(benchmark::kMillisecond);

void BM_PanelHoverFrameAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    // Gives the renderer a first frame to compare with, so the first timed pass does not pay for
    // drawing the whole panel.
    drawing.draw(f.host.root(), f.frame());
    std::size_t next = 0;
    double damaged = 0, laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Moves the hover one tile on and wraps round: with 3 tiles the pairs are 0 to 1, 1 to 2,
        // 2 to 0. The list must not be empty, because its size is the divisor.
        f.host.hoverLeave(f.tiles[next % f.tiles.size()]);
        f.host.hoverEnter(f.tiles[++next % f.tiles.size()]);
        // Hovers wait for the next update: start the animations, then let them settle.
        f.host.update();
        f.loop.advance(1);
        state.ResumeTiming();
        // The update is also timed by hand, so that updateMs can show its part of the frame apart
        // from the drawing.
        auto start = std::chrono::steady_clock::now();
        f.host.update();
        laidOut += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        drawing.draw(f.host.root(), f.frame());
        for (const Rect& r : drawing.lastDamage())
            damaged += r.width() * r.height();
    }
    state.counters["tiles"] = double(f.tiles.size());
    state.counters["updateMs"] = laidOut / double(state.iterations());
    // Average damaged area per frame as a share of the panel. Two rectangles of 100 x 80 give
    // 16,000 / 160,000 = 0.1; rectangles that overlap are counted twice.
    state.counters["damagedShare"] = damaged / double(state.iterations()) / (panelSize.width * panelSize.height);
}
BENCHMARK(BM_PanelHoverFrameAt2x)->Unit(benchmark::kMillisecond);

}  // namespace
