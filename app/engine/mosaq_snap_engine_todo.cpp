// What the Todo strip asks of the engine: its state, connections, screens
// and history, the Todo preferences, and moves recorded and glided as the
// engine's own with the source "todo".

#include "app/engine/mosaq_snap_engine.h"

#include "app/core/mosaq_preferences.h"

namespace pellucor {

// Owned by the engine and dropped when it stops, so the strip, which holds
// it weakly, never reaches an engine that is gone.
class MosaqSnapEngine::TodoBridge : public MosaqTodo::Engine {
  public:
    explicit TodoBridge(MosaqSnapEngine& engine) : engine_(engine) {}

    bool isActive() const override { return engine_.isActive(); }
    void appendLog(const std::string& line) override { engine_.appendLog(line); }
    std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app) override {
        return engine_.connection(app);
    }
    std::vector<SnapScreen> snapScreens() override { return engine_.snapScreens(); }
    SnapHistory& history() override { return engine_.history_; }

    MosaqTodo::Preferences todoPreferences() const override {
        const MosaqPreferences* preferences = engine_.preferences_;
        if (!preferences) return {};
        return {.todoApp = preferences->todoApp(),
                .activeTodoStrip = preferences->activeTodoStrip(),
                .side = preferences->todoStrip().side,
                .gap = preferences->gap(),
                .ignoredApps = preferences->ignoredApps()};
    }

    void recordMove(const MosaqTodo::Move& move) override {
        engine_.recordMove({.key = move.key,
                            .title = move.title,
                            .source = Source::todo,
                            .app = move.appName,
                            .windowTitle = move.windowTitle,
                            .started = platform::Date::now(),
                            .from = move.from,
                            .calculated = move.to,
                            .asked = move.to,
                            .screen = move.screenIndex});
    }

    void animate(const MosaqTodo::Move& move) override {
        engine_.animator().animate({move.key, move.connection, move.from, move.to, move.fit});
    }

    void watchInterrupts() override { engine_.watchInterrupts(); }

  private:
    MosaqSnapEngine& engine_;
};

void MosaqSnapEngine::connectTodo() {
    todoBridge_ = std::make_shared<TodoBridge>(*this);
    todo_->setEngine(todoBridge_);
}

}  // namespace pellucor
