// What the Todo strip asks of the engine: its state, connections, screens
// and history, the Todo preferences, and moves started as the engine's own
// with the source "todo".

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

    bool startMove(const MosaqTodo::Move& move) override {
        const SpaceFlip& flip = move.fit.flip;
        const Rect to = flip.bottomLeft(move.to);
        return engine_.startMove({.key = move.key,
                                  .connection = move.connection,
                                  .flip = flip,
                                  .from = move.from,
                                  .current = flip.bottomLeft(move.from),
                                  .rect = to,
                                  .calculated = to,
                                  .bounds = move.fit.bounds,
                                  .title = move.title,
                                  .source = Source::todo,
                                  .windowTitle = move.windowTitle,
                                  .screen = move.screenIndex,
                                  .reportsLastAction = false});
    }

  private:
    MosaqSnapEngine& engine_;
};

void MosaqSnapEngine::connectTodo() {
    todoBridge_ = std::make_shared<TodoBridge>(*this);
    todo_->setEngine(todoBridge_);
}

}  // namespace pellucor
