#pragma once

// A snap engine reduced to what the Todo strip asks of it: real connections,
// the screen list built from the simulated displays with the Todo and Vesk
// strips, and the moves it was handed, kept for the test to read.

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine/engine_connections.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/mosaq_todo.h"
#include "connection_fixture.h"
#include "layout/move_plan.h"

namespace pellucor {

class TodoEngine : public MosaqTodo::Engine {
  public:
    explicit TodoEngine(double timeout)
        : connections([this](const std::string& line) { log.push_back(line); }, nullptr, timeout) {}

    bool isActive() const override { return active; }
    void appendLog(const std::string& line) override { log.push_back(line); }
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app) override {
        return connections.connection(app);
    }
    std::vector<SnapScreen> snapScreens() override {
        // Both lists follow the order of the displays, so an index found in frames also picks the
        // matching entry of screens.
        std::vector<Rect> frames;
        std::vector<SnapScreen> screens;
        for (const auto& d : platform::Desktop::current().displays()) {
            frames.push_back(d.frame);
            screens.push_back(SnapScreen{.id = std::to_string(d.id), .frame = d.frame, .visibleFrame = d.visibleFrame});
        }
        if (screens.empty()) return screens;
        const SpaceFlip flip = *SpaceFlip::primary(frames);
        for (auto [index, strip] : MosaqTodo::veskStrips(frames, flip, *storage))
            screens[index].vesk = strip;
        // The lookup also makes the MosaqTodo object remember a window, so calling this method can
        // settle which window the strip keeps.
        if (preferences.activeTodoStrip && todo)
            if (auto index = todo->todoScreenIndex(frames, flip)) screens[*index].todo = preferences.activeTodoStrip;
        return screens;
    }
    SnapHistory& history() override { return snapHistory; }
    MosaqTodo::Preferences todoPreferences() const override { return preferences; }
    // Where the engine would leave the window be.
    bool startMove(const MosaqTodo::Move& move) override {
        // A window within the engine's tolerance is refused and nothing is recorded; the caller
        // then logs it as already there. A left edge at 1200.5 for a target of 1200 is close
        // enough.
        if (FrameMatch::same(move.from.raw(), move.to.raw(), MosaqSnapEngine::alreadyThere)) return false;
        moves.push_back(move);
        animated.push_back(move.key);
        ++interruptWatches;
        return true;
    }

    bool active = true;
    MosaqTodo::Preferences preferences;
    std::vector<std::string> log;
    std::vector<MosaqTodo::Move> moves;
    std::vector<WindowKey> animated;
    int interruptWatches = 0;
    SnapHistory snapHistory;
    std::shared_ptr<MosaqTodo> todo;
    // Must be set before snapScreens is called, which dereferences it once a display exists.
    std::shared_ptr<platform::PreferencesStorage> storage;
    // Declared last so that it is destroyed first, while the log its callback writes to still
    // exists.
    EngineConnections connections;
};

class TodoFixture : public ConnectionFixture {
  public:
    using ConnectionFixture::open;

    void SetUp() override {
        ConnectionFixture::SetUp();
        // The process number and test name keep test processes that run side by side out of each
        // other's preferences.
        folder = ::testing::TempDir() + "todo-prefs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        engine = std::make_shared<TodoEngine>(timeout);
        engine->storage = std::make_shared<platform::PreferencesStorage>(folder);
        todo = MosaqTodo::make();
        todo->setEngine(engine);
        engine->todo = todo;
        todoApp = world->launchApplication("com.example.todo", "Todo");
        engine->preferences = {.todoApp = "com.example.todo",
                               .activeTodoStrip = TodoStrip{TodoStrip::Side::right, 400},
                               .side = TodoStrip::Side::right};
    }

    void TearDown() override {
        // The base fixture's list takes the connections before the engine drops its own, so the
        // base teardown can still reach them.
        for (const auto& [pid, c] : engine->connections.connections())
            connections.push_back(c);
        engine->connections.dropConnections();
        engine->todo.reset();
        ConnectionFixture::TearDown();
        // Pending writes land before the folder goes, not in a folder made again after it.
        engine->storage->flush();
        engine->storage.reset();
        std::filesystem::remove_all(folder);
    }

    // Runs a reflow through every scan it starts and what their answers do.
    void reflow() {
        const auto before = engine->log.size();
        todo->reflow();
        // The Todo app's scan first, then each other application's.
        for (const auto& [pid, c] : engine->connections.connections())
            settle(*c);
        loop.drain();
        // Connections are walked afresh because the first answers, handled in the drain, are what
        // start the scans of the other applications and may add connections.
        for (const auto& [pid, c] : engine->connections.connections())
            settle(*c);
        loop.drain();
        newLines.assign(engine->log.begin() + static_cast<std::ptrdiff_t>(before), engine->log.end());
        // Connection notices depend on which applications were reached before, so they are removed
        // to let tests compare the whole list.
        std::erase_if(newLines, [](const std::string& l) { return l.starts_with("connected to "); });
    }

    platform::WindowNumber openWith(const platform::RunningApplicationPtr& app, Rect frame,
                                    void (*change)(platform::WindowInfo&)) {
        auto n = open(app, frame);
        list->withWindow(n, change);
        return n;
    }

    std::string folder;
    std::shared_ptr<TodoEngine> engine;
    std::shared_ptr<MosaqTodo> todo;
    platform::RunningApplicationPtr todoApp;
    std::vector<std::string> newLines;
};

}  // namespace pellucor
