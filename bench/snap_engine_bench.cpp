// The snap engine on the simulated desktop: a hot-key press until the first
// animation frame has been written to the window (dispatch, the focused-
// window read on the connection's thread, the calculator, the animator's
// first step and the coalesced write), and the animator's own work for one
// display-link tick with ten windows gliding at once.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_animator.h"
#include "app/engine/mosaq_snap_engine.h"
#include "bench/bench_desk.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/hot_key_service.h"
#include "platform/desktop/window_list.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Desk = bench::BenchDesk;

void settle(AXAppConnection& connection) {
    std::promise<void> done;
    if (connection.perform([&] { done.set_value(); })) done.get_future().wait();
}

void BM_HotKeyPressToFirstFrameWritten(benchmark::State& state) {
    Desk desk;
    desk.open(Rect(100, 100, 500, 400));
    auto storage = std::make_shared<platform::PreferencesStorage>(desk.folder);
    MosaqPreferences preferences(platform::UserDefaults(storage, "app.ostermere.mosaq"));
    preferences.setAnimates(true);
    auto engine = MosaqSnapEngine::make();
    // The move record is full after 200; count its lines instead.
    std::size_t recorded = 0;
    engine->setOnLog([&](const std::string& line) { recorded += line.ends_with("via shortcut"); });
    engine->start(MosaqDisplay::current(), preferences);
    engine->setActive(true, std::nullopt);
    const std::uint32_t ctrlOpt = platform::controlKey | platform::optionKey;
    bool left = true;
    for (auto _ : state) {
        const std::size_t moves = recorded;
        platform::Desktop::current().pressHotKey(left ? KeyCode::leftArrow.rawValue() : KeyCode::rightArrow.rawValue(),
                                                 ctrlOpt);
        desk.loop.runUntil([&] { return recorded > moves; });
        // The first frame of the link, and its write applied by the application.
        desk.loop.advance(1.0 / 60);
        auto connection = engine->connections().connections().begin()->second;
        settle(*connection);
        state.PauseTiming();
        engine->animator().stop();
        left = !left;
        state.ResumeTiming();
    }
    engine->stop();
    for (const auto& [pid, connection] : engine->connections().connections())
        connection->join();
}
BENCHMARK(BM_HotKeyPressToFirstFrameWritten)->Unit(benchmark::kMicrosecond);

void BM_AnimatorTickWithTenWindows(benchmark::State& state) {
    Desk desk;
    // Not started: the writes merge into the connection's queue and stay
    // there, so only the animator's own work is timed.
    auto connection =
        AXAppConnection::make(desk.app->processIdentifier(), desk.app->bundleIdentifier(), "Notes", nullptr);
    std::vector<std::uint32_t> windows;
    for (int i = 0; i < 10; ++i)
        windows.push_back(desk.open(Rect(10 * i, 20 * i, 500, 400)));
    auto animator = MosaqAnimator::make();
    double t = desk.loop.elapsed();
    bool out = true;
    auto glideAll = [&] {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const TopLeftRect home(10.0 * double(i), 20.0 * double(i), 500, 400);
            const TopLeftRect away(1000 + 10.0 * double(i), 500 + 20.0 * double(i), 450, 380);
            animator->animate({WindowKey{desk.app->processIdentifier(), windows[i]}, connection, out ? home : away,
                               out ? away : home, std::nullopt});
        }
        out = !out;
    };
    glideAll();
    for (auto _ : state) {
        t += 1.0 / 60;
        animator->advance(t);
        if (animator->tracks().empty()) {
            state.PauseTiming();
            glideAll();
            state.ResumeTiming();
        }
    }
    animator->stop();
}
BENCHMARK(BM_AnimatorTickWithTenWindows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pellucor
