#pragma once

// The engine's saved layouts: a capture reads where every ordinary window on
// one display stands, a restore finds those windows again among the running
// applications and glides them back, scaled to the display's usable area.
// Both ask every application concerned for a scan at once, each on its own
// connection thread, and go on on the main thread once the last has
// answered. Main thread only; the engine is held weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/mosaq_window_engine.h"
#include "app/engine/ax_app_connection.h"
#include "app/engine/window_server_window.h"
#include "app/engine/window_snapshot.h"
#include "layout/saved_layout.h"
#include "layout/snap_screen.h"

namespace pellucor {

class MosaqSnapEngine;

class MosaqLayouts : public std::enable_shared_from_this<MosaqLayouts> {
  public:
    // An application to ask for a scan.
    struct AppEntry {
        std::string bundleID;
        std::string name;
        std::shared_ptr<AXAppConnection> connection;
    };

    // One application's answer.
    struct AppWindows {
        std::string bundleID;
        std::string name;
        std::shared_ptr<AXAppConnection> connection;
        AppScan scan;
    };

    // The answers of one capture or restore; touched on the main thread only.
    class Gather {
      public:
        using Done = std::function<void(const std::vector<AppWindows>&)>;
        Gather(std::ptrdiff_t left, Done done) : left_(left), done_(std::move(done)) {}
        void add(AppWindows answer);
        const std::vector<AppWindows>& results() const { return results_; }
        std::ptrdiff_t left() const { return left_; }

      private:
        std::vector<AppWindows> results_;
        std::ptrdiff_t left_;
        Done done_;
    };

    // Window number to its place front to back (0 is the frontmost).
    using StackOrder = std::unordered_map<std::uint32_t, std::size_t>;
    // Window number to its window-server level; the first record wins.
    using WindowLevels = std::unordered_map<std::uint32_t, std::int64_t>;

    static std::shared_ptr<MosaqLayouts> make() { return std::make_shared<MosaqLayouts>(); }

    std::weak_ptr<MosaqSnapEngine> engine;

    // The completion runs exactly once on the main thread: at once when there
    // is nothing to capture or no one to ask, else once the last has answered.
    void capture(std::optional<std::string> displayID, std::function<void(std::optional<LayoutCapture>)> completion);
    // Returns once the applications were asked; the windows move later.
    void restore(const SavedLayout& layout, std::optional<std::string> displayID, const std::string& reason);

    // Asks each entry's connection for a scan; a connection that refuses the
    // request counts at once as an answer with no windows, so `done` always
    // runs.
    static void askApps(const std::vector<AppEntry>& entries, Gather::Done done);
    // The standard, movable, normal-level windows with a known frame, front
    // to back; windows the stack does not list last, in scan order.
    static std::vector<WindowSnapshot> movableWindows(const AppWindows& app, const StackOrder& stack,
                                                      const WindowLevels& levels);
    static StackOrder stackOrder(const std::vector<WindowServerWindow>& onScreen);
    static WindowLevels windowLevels(const std::vector<WindowServerWindow>& onScreen);
    // The screen of the front application's frontmost ordinary window, else 0.
    static int frontWindowScreen(const std::vector<SnapScreen>& screens,
                                 const std::vector<WindowServerWindow>& onScreen, const SpaceFlip& flip);
    // "0,25 1440×875": integer parts taken toward zero.
    static std::string areaText(const Rect& area);

  private:
    struct CaptureContext;
    struct RestoreContext;
    static void finishCapture(const CaptureContext& context, const std::vector<AppWindows>& results);
    static void finishRestore(const RestoreContext& context, const std::vector<AppWindows>& results);
};

}  // namespace pellucor
