// Work done at the pointer's rate: the event tap's callback for one dragged
// event of a gesture (the gate and the coalescing of moves) and for a press
// with the gesture's modifiers (the gate and the hit test through the window
// server), and the drag snapper's main-thread step over the snap areas when
// the pointer crosses into another area (area look-up, target, preview).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_anywhere.h"
#include "app/engine/mosaq_snap_engine.h"
#include "bench/bench_desk.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Type = platform::DesktopEvent::Type;
constexpr unsigned controlOption = platform::DesktopEvent::controlFlag | platform::DesktopEvent::optionFlag;

// Ten windows, so the hit test has a list to walk.
struct Desk : bench::BenchDesk {
    Desk() {
        for (int i = 0; i < 10; ++i)
            open({100.0 + 40 * i, 100.0 + 30 * i, 500, 400});
    }
};

platform::EventTap::Input input(Type type, Point at, unsigned flags) {
    platform::DesktopEvent event;
    event.type = type;
    event.location = at;
    event.modifierFlags = flags;
    return {event, std::nullopt};
}

void BM_TapDraggedEventOfAGesture(benchmark::State& state) {
    Desk desk;
    std::size_t deliveries = 0;
    auto tap = MosaqEventTap::make(&MosaqAnywhere::hitTest, [&](const AnywhereDelivery&) { ++deliveries; });
    tap->handle(input(Type::leftMouseDown, {400, 400}, controlOption));
    double x = 400;
    for (auto _ : state) {
        x = x > 800 ? 400 : x + 1;
        benchmark::DoNotOptimize(tap->handle(input(Type::leftMouseDragged, {x, 400}, 0)));
        // The main thread takes a move now and then; the rest coalesce.
        if (static_cast<int>(x) % 8 == 0) benchmark::DoNotOptimize(tap->takePendingMove());
    }
    state.counters["deliveries"] = static_cast<double>(deliveries);
}
BENCHMARK(BM_TapDraggedEventOfAGesture);

void BM_TapPressWithTheModifiersHitTests(benchmark::State& state) {
    Desk desk;
    auto tap = MosaqEventTap::make(&MosaqAnywhere::hitTest, [](const AnywhereDelivery&) {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(tap->handle(input(Type::leftMouseDown, {400, 400}, controlOption)));
        benchmark::DoNotOptimize(tap->handle(input(Type::leftMouseUp, {400, 400}, 0)));
    }
}
BENCHMARK(BM_TapPressWithTheModifiersHitTests);

// A started engine with Notes' front window taken up by a simulated drag and
// already moving, so what the benchmarks time is the per-step work.
struct DraggingEngine {
    Desk desk;
    std::shared_ptr<platform::PreferencesStorage> storage = std::make_shared<platform::PreferencesStorage>(desk.folder);
    MosaqPreferences preferences{platform::UserDefaults(storage, "app.ostermere.mosaq")};
    std::shared_ptr<MosaqSnapEngine> engine = MosaqSnapEngine::make();

    DraggingEngine() {
        engine->start(MosaqDisplay::current(), preferences);
        engine->setActive(true, std::nullopt);
        const auto window = static_cast<std::uint32_t>(desk.list->snapshot().front().number);
        drags().beginSimulatedDrag({desk.app->processIdentifier(), window}, {400, 400, 500, 400}, {600, 410});
        drags().track(0, {420, 180, 500, 400}, {620, 570});
    }
    ~DraggingEngine() {
        engine->stop();
        for (const auto& [pid, connection] : engine->connections().connections())
            connection->join();
    }
    MosaqDragSnapper& drags() { return engine->drags(); }
};

void BM_DragStepIntoAnotherSnapArea(benchmark::State& state) {
    DraggingEngine f;
    bool corner = false;
    for (auto _ : state) {
        corner = !corner;
        const Point pointer = corner ? Point{2, 998} : Point{800, 998};
        f.drags().track(0, {pointer.x - 200, 600 - 400 + pointer.y - 590, 500, 400}, pointer);
        benchmark::DoNotOptimize(f.drags().preview().shownRect());
    }
}
BENCHMARK(BM_DragStepIntoAnotherSnapArea)->Unit(benchmark::kMicrosecond);

void BM_DragStepWithinOneSnapArea(benchmark::State& state) {
    DraggingEngine f;
    double x = 300;
    for (auto _ : state) {
        x = x > 1300 ? 300 : x + 1;
        f.drags().track(0, {x - 200, 608, 500, 400}, {x, 998});
    }
}
BENCHMARK(BM_DragStepWithinOneSnapArea);

}  // namespace
}  // namespace pellucor
