// The menu-bar panel itself at 2x through the damage renderer: one whole
// frame (evaluation, layout, drawing), a whole frame right after the hover
// moved on (the tree no longer the same as last drawn), and one frame after
// the hover moves from one action tile to the next, as the pointer crosses
// the grid; and a copy of the panel's pixels, the measure of the frames.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/menubar/menu_bar_panel_view.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/render/damage_renderer.h"
#include "platform/render/pango_text_measurer.h"

namespace {

using namespace pellucor;
using namespace pellucor::platform;
using namespace pellucor::platform::ui;
namespace render = pellucor::platform::render;

struct PanelFixture {
    VirtualMainLoop loop{Date(800000000)};
    std::string folder = [] {
        char pattern[] = "/tmp/mosaq-panel-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    std::shared_ptr<PreferencesStorage> storage = std::make_shared<PreferencesStorage>(folder);
    MosaqPreferences preferences{UserDefaults(storage, "app.ostermere.mosaq")};
    std::shared_ptr<MosaqController> controller;
    std::unique_ptr<ViewHost> host;
    Size size;
    render::Canvas screen{{600, 1100}, 2};
    std::unique_ptr<render::Backdrop> behind;
    std::vector<std::string> tiles;

    PanelFixture() {
        Desktop& desktop = Desktop::reset();
        desktop.connectDisplay(DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        auto mail = desktop.launchApplication("com.example.mail", "Mail");
        desktop.activate(mail->processIdentifier());
        controller = MosaqController::make({.preferences = &preferences, .storage = storage});
        MosaqState state = controller->currentState();
        state.isEnabled = true;
        state.hasAccessibility = true;
        state.frontApp = MosaqFrontApp{"com.example.mail", "Mail", 0};
        controller->state().set(state);

        host = std::make_unique<ViewHost>(MenuBarPanelContent{{}, {}, {}, {}, controller});
        host->setTextMeasurer(std::make_shared<render::PangoTextMeasurer>());
        size = host->fittingSize();
        host->setSize(size);
        loop.advance(1);
        host->update();
        screen.fill(render::Path().addRect({0, 0, 600, 1100}),
                    render::Paint::linear({{{0.1, 0.2, 0.5, 1}, 0}, {{0.8, 0.5, 0.3, 1}, 1}}, {0, 0}, {1, 1}));
        behind = std::make_unique<render::Backdrop>(&screen, Point{100, 50});
        for (const auto& ref : host->findAll([](const Element& e) {
                 return e.effectAs<ui::detail::HoverEffect>() && e.locate([](const Element& x) {
                     return x.componentName.find("ActionTile") != std::string::npos;
                 });
             }))
            tiles.push_back(ref.identity());
    }
    ~PanelFixture() {
        host.reset();
        controller.reset();
        storage->flush();
        std::filesystem::remove_all(folder);
    }
    render::DamageRenderer::Frame frame() const { return {size, 2, {}, *behind, std::nullopt}; }
};

// Each timed frame is a function of its own, so that a profiler counting
// instructions (callgrind's --toggle-collect) can take the frames alone.
// Everything evaluated afresh and drawn again (kept layers painted from what was kept).
void evaluateWhole(PanelFixture& f) {
    f.host->invalidate();
    f.host->update();
}

void drawAgain(PanelFixture& f, render::DamageRenderer& drawing) {
    drawing.invalidate();
    benchmark::DoNotOptimize(&drawing.draw(f.host->root(), f.frame()));
}

void drawWhole(PanelFixture& f, render::DamageRenderer& drawing) {
    evaluateWhole(f);
    drawAgain(f, drawing);
}

[[gnu::noinline]] void wholeFrame(PanelFixture& f, render::DamageRenderer& drawing) { drawWhole(f, drawing); }

// The host's part of a whole frame alone: the whole tree evaluated and laid out afresh.
[[gnu::noinline]] void wholeEvaluation(PanelFixture& f) {
    evaluateWhole(f);
    benchmark::DoNotOptimize(f.host->root());
}

// The pointer leaves one tile for the next.
void hoverNext(PanelFixture& f, std::size_t& next) {
    f.host->hoverLeave(f.tiles[next % f.tiles.size()]);
    f.host->hoverEnter(f.tiles[++next % f.tiles.size()]);
}

// The pointer moves on, and the frame is drawn.
void moveHover(PanelFixture& f, render::DamageRenderer& drawing, std::size_t& next) {
    hoverNext(f, next);
    f.host->update();
    benchmark::DoNotOptimize(&drawing.draw(f.host->root(), f.frame()));
}

// The pointer moves on to the next tile, and everything is evaluated and
// drawn again: what changed is drawn in place, what did not from what was kept.
void wholeAfterHover(PanelFixture& f, render::DamageRenderer& drawing, std::size_t& next) {
    hoverNext(f, next);
    drawWhole(f, drawing);
}

// Twice across the grid first: every tile has been hovered and left, and
// what draws the same from frame to frame is kept. False (and the
// benchmark skipped) when the panel shows no tiles to hover.
bool acrossTheGrid(benchmark::State& state, PanelFixture& f, render::DamageRenderer& drawing, std::size_t& next) {
    if (f.tiles.size() < 2) {
        state.SkipWithError("the panel shows no action tiles");
        return false;
    }
    drawWhole(f, drawing);
    for (std::size_t i = 0; i < 2 * f.tiles.size(); ++i)
        wholeAfterHover(f, drawing, next);
    return true;
}

[[gnu::noinline]] void wholeFrameAfterHover(PanelFixture& f, render::DamageRenderer& drawing, std::size_t& next) {
    wholeAfterHover(f, drawing, next);
}

[[gnu::noinline]] void hoverFrame(PanelFixture& f, render::DamageRenderer& drawing, std::size_t& next) {
    moveHover(f, drawing, next);
}

void BM_MenuBarPanelWholeFrameAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    // The first drawings make the kept layers (a subtree is kept once it
    // drew the same twice); the timed frames are the steady ones.
    drawWhole(f, drawing);
    drawWhole(f, drawing);
    for (auto _ : state)
        wholeFrame(f, drawing);
    state.counters["keptSubtreeMegapixels"] = double(drawing.keptSubtreePixels()) / 1e6;
}
BENCHMARK(BM_MenuBarPanelWholeFrameAt2x)->Unit(benchmark::kMillisecond);

void BM_MenuBarPanelWholeFrameAfterHoverAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    std::size_t next = 0;
    if (!acrossTheGrid(state, f, drawing, next)) return;
    double copied = 0;
    for (auto _ : state) {
        wholeFrameAfterHover(f, drawing, next);
        copied += drawing.lastCopiedUnderlay();
    }
    state.counters["keptSubtreeMegapixels"] = double(drawing.keptSubtreePixels()) / 1e6;
    // The share of frames that copied what lies under the change instead of drawing it.
    state.counters["underlayCopied"] = copied / double(state.iterations());
}
BENCHMARK(BM_MenuBarPanelWholeFrameAfterHoverAt2x)->Unit(benchmark::kMillisecond);

// The same frames timed in halves, the other half paused: the hover moved
// on and everything evaluated and laid out again (half 0), or drawn (half 1);
// or the first half alone with no drawing between (half 2), so what the
// drawing leaves in the caches shows.
void BM_MenuBarPanelWholeFrameAfterHoverHalvesAt2x(benchmark::State& state) {
    PanelFixture f;
    render::DamageRenderer drawing;
    std::size_t next = 0;
    if (!acrossTheGrid(state, f, drawing, next)) return;
    const bool drawingTimed = state.range(0) == 1, drawn = state.range(0) != 2;
    for (auto _ : state) {
        if (drawingTimed) state.PauseTiming();
        hoverNext(f, next);
        evaluateWhole(f);
        if (!drawn) continue;
        if (drawingTimed)
            state.ResumeTiming();
        else
            state.PauseTiming();
        drawAgain(f, drawing);
        if (!drawingTimed) state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuBarPanelWholeFrameAfterHoverHalvesAt2x)
    ->ArgName("half")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

void BM_MenuBarPanelHoverToNextTileAt2x(benchmark::State& state) {
    PanelFixture f;
    if (f.tiles.size() < 2) {
        state.SkipWithError("the panel shows no action tiles");
        return;
    }
    render::DamageRenderer drawing;
    drawing.draw(f.host->root(), f.frame());
    std::size_t next = 0;
    // Once across the grid first: the timed frames are the steady ones, with
    // every tile's texts measured and its pictures kept.
    for (std::size_t i = 0; i < f.tiles.size(); ++i)
        moveHover(f, drawing, next);
    double damaged = 0;
    for (auto _ : state) {
        hoverFrame(f, drawing, next);
        for (const Rect& r : drawing.lastDamage())
            damaged += r.width() * r.height();
    }
    state.counters["damagedShare"] = damaged / double(state.iterations()) / (f.size.width * f.size.height);
}
BENCHMARK(BM_MenuBarPanelHoverToNextTileAt2x)->Unit(benchmark::kMillisecond);

// What the frames are measured against: one copy of the panel's pixels at 2x,
// as far as memory moves them on this machine.
void BM_MenuBarPanelPixelCopyAt2x(benchmark::State& state) {
    PanelFixture f;
    const std::size_t bytes = std::size_t(f.size.width * 2) * std::size_t(f.size.height * 2) * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["megabytes"] = double(bytes) / 1e6;
}
BENCHMARK(BM_MenuBarPanelPixelCopyAt2x)->Unit(benchmark::kMillisecond);

void BM_MenuBarPanelWholeEvaluation(benchmark::State& state) {
    PanelFixture f;
    for (auto _ : state)
        wholeEvaluation(f);
}
BENCHMARK(BM_MenuBarPanelWholeEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace
