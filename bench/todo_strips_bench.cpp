// What the Todo and Vesk strips add to every screen list the engine builds:
// the Vesk bar's strips (one window-server list, a re-read of the bar's
// preferences domain) and the lookup of the Todo window's screen, on a
// desktop of two displays and thirty windows.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "app/engine/mosaq_todo.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_list.h"

namespace pellucor {
namespace {

// The least engine a MosaqTodo can be bound to: it reports itself active, but gives no app
// connection, no snap screens and an empty log, so little but the strip's own work falls in the
// timed calls.
class Preferences : public MosaqTodo::Engine {
  public:
    bool isActive() const override { return true; }
    void appendLog(const std::string&) override {}
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication&) override { return nullptr; }
    std::vector<SnapScreen> snapScreens() override { return {}; }
    SnapHistory& history() override { return history_; }
    MosaqTodo::Preferences todoPreferences() const override {
        return {.todoApp = "com.example.todo", .activeTodoStrip = TodoStrip::standard};
    }
    bool startMove(const MosaqTodo::Move&) override { return true; }

  private:
    SnapHistory history_;
};

// Resets the process-wide desktop and window list, so only one World can be alive at a time: a
// second would clear the first one's displays and windows.
struct World {
    World() : folder("/tmp/todo-strips-bench-" + std::to_string(::getpid())), storage(folder) {
        auto& desktop = platform::Desktop::reset();
        auto& list = platform::WindowList::reset();
        desktop.connectDisplay(platform::DisplayConfig(1, "Main", {0, 0, 1600, 1000}, {0, 0, 1600, 975}));
        desktop.connectDisplay(platform::DisplayConfig(2, "Side", {1600, 0, 1200, 1000}, {1600, 0, 1200, 1000}));
        auto open = [&](const platform::RunningApplicationPtr& app, Rect frame, int level) {
            platform::WindowInfo w;
            w.ownerPID = app->processIdentifier();
            w.ownerName = app->localizedName().value_or("");
            w.frame = frame;
            w.level = level;
            list.orderFront(list.add(w));
        };
        auto vesk = desktop.launchApplication("app.ostermere.vesk", "Vesk");
        auto todo = desktop.launchApplication("com.example.todo", "Todo");
        open(vesk, {1900, 0, 600, 70}, 21);
        open(todo, {1800, 100, 400, 800}, 0);
        // With the two above this makes thirty windows. Their left edges run from 0 to 270, so
        // they end at 870 at most and stay on Main.
        for (int i = 0; i < 28; ++i) {
            auto app = desktop.launchApplication("com.example.app" + std::to_string(i), "App");
            open(app, {10.0 * i, 100, 600, 500}, 0);
        }
        storage.setAppValue("iconSize", platform::PropertyValue(std::int64_t(48)), "app.ostermere.vesk");
        engine = std::make_shared<Preferences>();
        strip = MosaqTodo::make();
        strip->setEngine(engine);
    }
    // This body runs before the members are destroyed, so `storage` still exists when its folder
    // goes.
    ~World() { std::filesystem::remove_all(folder); }

    // Must be declared before `storage`, which is constructed from it.
    std::string folder;
    platform::PreferencesStorage storage;
    std::shared_ptr<Preferences> engine;
    std::shared_ptr<MosaqTodo> strip;
    // The displays' full frames as connected above; change both together.
    const std::vector<Rect> frames = {{0, 0, 1600, 1000}, {1600, 0, 1200, 1000}};
};

void BM_VeskStrips(benchmark::State& state) {
    World world;
    for (auto _ : state)
        benchmark::DoNotOptimize(MosaqTodo::veskStrips(world.frames, SpaceFlip(1000), world.storage));
}
BENCHMARK(BM_VeskStrips);

void BM_TodoScreenIndex(benchmark::State& state) {
    World world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.strip->todoScreenIndex(world.frames, SpaceFlip(1000)));
}
BENCHMARK(BM_TodoScreenIndex);

}  // namespace
}  // namespace pellucor
