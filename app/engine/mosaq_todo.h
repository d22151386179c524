#pragma once

// The Todo strip's companion of the snap engine: finds the Todo
// application's window and the screen that holds it, moves that window into
// its strip on a reflow and every other standard window of that screen out
// of it, and reads the strips the sibling Vesk bar takes per display.
// Main thread only; scans run on each application's connection thread and
// come back through the main queue.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine/ax_app_connection.h"
#include "app/engine/pending_write.h"
#include "app/engine/window_key.h"
#include "app/engine/window_snapshot.h"
#include "layout/snap_history.h"
#include "layout/snap_screen.h"
#include "layout/todo_strip.h"
#include "layout/vesk_room.h"
#include "platform/desktop/running_application.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

class MosaqTodo : public std::enable_shared_from_this<MosaqTodo> {
  public:
    // The Todo preferences, as the engine reads them at the moment of asking.
    struct Preferences {
        std::optional<std::string> todoApp;
        // Set while Todo mode is on with an application chosen.
        std::optional<TodoStrip> activeTodoStrip;
        TodoStrip::Side side = TodoStrip::Side::right;
        double gap = 0;
        std::vector<std::string> ignoredApps;
    };

    // One window the strip moves from `from` to `to`, with the final fit:
    // started as the engine's move of the source "todo", with no action.
    struct Move {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        // "Todo strip" or "Out of the Todo strip".
        std::string title;
        std::string appName;
        std::optional<std::string> windowTitle;
        TopLeftRect from;
        TopLeftRect to;
        int screenIndex = 0;
        FinalFit fit;
    };

    // What the strip uses of the snap engine, which implements it.
    class Engine {
      public:
        virtual ~Engine() = default;
        // Listening: not paused.
        virtual bool isActive() const = 0;
        virtual void appendLog(const std::string& line) = 0;
        // None for this application, a process without a valid identifier,
        // or when no connection could be made.
        virtual std::shared_ptr<AXAppConnection> connection(const platform::RunningApplication& app) = 0;
        // The engine's screen list, whose Todo strip comes from `todoScreenIndex`.
        virtual std::vector<SnapScreen> snapScreens() = 0;
        virtual SnapHistory& history() = 0;
        virtual Preferences todoPreferences() const = 0;
        // Records the move and starts its glide, which a click cuts short;
        // false when the window is already there.
        virtual bool startMove(const Move& move) = 0;
    };

    static constexpr std::string_view stripTitle = "Todo strip";
    static constexpr std::string_view outOfStripTitle = "Out of the Todo strip";

    static std::shared_ptr<MosaqTodo> make() { return std::shared_ptr<MosaqTodo>(new MosaqTodo()); }

    // Set by the engine when it starts.
    void setEngine(std::weak_ptr<Engine> engine) { engine_ = std::move(engine); }

    // Fits the Todo window into its strip and clears the Todo screen's other
    // windows out of it; one scan of the Todo app, then one per other app.
    void reflow();
    // The index into `frames` (bottom-left, display-list order) of the
    // screen that holds the Todo window, remembering that window.
    std::optional<int> todoScreenIndex(const std::vector<Rect>& frames, const SpaceFlip& flip);

    // Per screen index, the strip the sibling Vesk bar takes; empty while it
    // does not run.
    static std::map<int, VeskStrip> veskStrips(const std::vector<Rect>& frames, const SpaceFlip& flip);
    static std::map<int, VeskStrip> veskStrips(const std::vector<Rect>& frames, const SpaceFlip& flip,
                                               platform::PreferencesStorage& storage);
    static VeskBarSettings readVeskSettings(const std::string& bundleID);
    static VeskBarSettings readVeskSettings(const std::string& bundleID, platform::PreferencesStorage& storage);

    const std::optional<WindowKey>& window() const { return window_; }
    const std::string& lastFit() const { return lastFit_; }

  private:
    MosaqTodo() = default;

    platform::RunningApplicationPtr runningTodoApp(const Preferences& preferences) const;
    void fit(const AppScan& scan, const std::shared_ptr<AXAppConnection>& connection);
    // The windows of one other application, moved out of the strip.
    struct Clearing {
        std::uint32_t todoWindow = 0;
        std::vector<SnapScreen> screens;
        int todoScreen = 0;
        SpaceFlip flip;
        Rect area;
        double gap = 0;
        TodoStrip::Side side = TodoStrip::Side::right;
    };
    static void clearStrip(Engine& engine, const AppScan& scan, const Clearing& clearing,
                           const std::shared_ptr<AXAppConnection>& connection);
    // Asks every other application on screen for its windows; the count asked.
    int askOthers(const std::shared_ptr<Engine>& engine, const Clearing& clearing) const;

    std::weak_ptr<Engine> engine_;
    std::optional<WindowKey> window_;
    std::string lastFit_ = "none";
};

}  // namespace pellucor
