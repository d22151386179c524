// The window engine's road to another application: one coalesced batch for
// one window (a position write merged with a size write, through the
// connection's thread to the simulated application and back), a final write
// with its read-back, and a focused-window read.

#include <benchmark/benchmark.h>

#include <future>

#include "app/engine/ax_app_connection.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"

namespace pellucor {
namespace {

struct World {
    World() {
        auto& desktop = platform::Desktop::reset();
        auto& list = platform::WindowList::reset();
        desktop.connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        auto app = desktop.launchApplication("com.example.notes", "Notes");
        app->setAccessibilityBehaviour({.enhancedUserInterface = true});
        for (int i = 0; i < 3; ++i) {
            platform::WindowInfo w;
            w.ownerPID = app->processIdentifier();
            w.ownerName = "Notes";
            w.frame = Rect(100 + 20 * i, 300, 600, 400);
            window = std::uint32_t(list.add(w));
            list.orderFront(window);
        }
        connection = AXAppConnection::make(app->processIdentifier(), app->bundleIdentifier(), "Notes", [](auto&) {});
        connection->start();
    }
    ~World() {
        connection->close();
        connection->join();
    }
    // Waits until the connection has run everything handed over so far.
    void settle() {
        std::promise<void> done;
        connection->perform([&] { done.set_value(); });
        done.get_future().wait();
    }
    std::uint32_t window = 0;
    std::shared_ptr<AXAppConnection> connection;
};

void BM_CoalescedBatchOfOneWindow(benchmark::State& state) {
    World world;
    double x = 0;
    for (auto _ : state) {
        x = x > 500 ? 0 : x + 1;
        // Merged under the lock, as the animator does, then one drain.
        bool queue = false;
        {
            std::lock_guard guard(world.connection->writeLock());
            queue = world.connection->merge(world.window, {TopLeftPoint(x, 100), std::nullopt, {}, {}, {}, true})
                        .queueDrain;
            world.connection->merge(world.window, {std::nullopt, Size(600 - x / 10, 400), {}, {}, {}, true});
        }
        if (queue) world.connection->queueDrain();
        world.settle();
    }
}
BENCHMARK(BM_CoalescedBatchOfOneWindow)->Unit(benchmark::kMicrosecond);

void BM_FinalWriteWithReadBack(benchmark::State& state) {
    World world;
    double x = 0;
    for (auto _ : state) {
        x = x > 500 ? 0 : x + 5;
        world.connection->enqueue(world.window,
                                  {{}, {}, TopLeftRect(x, 25, 700, 500), TopLeftRect(0, 0, 600, 400), {}, false});
        world.settle();
    }
}
BENCHMARK(BM_FinalWriteWithReadBack)->Unit(benchmark::kMicrosecond);

void BM_FocusedWindowRead(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        std::promise<std::optional<WindowSnapshot>> answer;
        world.connection->readFocusedWindow([&](auto snapshot) { answer.set_value(snapshot); });
        benchmark::DoNotOptimize(answer.get_future().get());
    }
}
BENCHMARK(BM_FocusedWindowRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pellucor
