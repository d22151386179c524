#include "app/engine/mosaq_todo.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/engine/move_refusal.h"
#include "app/engine/window_server_window.h"
#include "layout/snap_geometry.h"
#include "layout/todo_layout.h"
#include "layout/window_rules.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {

// A window the strip may move: standard, movable, and with a frame that read.
bool isMovable(const WindowSnapshot& window) { return window.frame && !WindowRules::refusal(window.traits()); }

// Cuts toward zero for the log text: 12.9 gives "12" and -3.7 gives "-3".
std::string whole(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

// Starts the move, or says the window is already there.
void place(MosaqTodo::Engine& engine, const MosaqTodo::Move& move) {
    if (!engine.startMove(move))
        return engine.appendLog(
            refusalText(MoveRefusal::alreadyThere, {.road = move.title, .detail = move.key.text()}));
    // Reached only when a move has started; a window already in place keeps its last action.
    engine.history().forgetLastAction(move.key.windowID);
}

}  // namespace

platform::RunningApplicationPtr MosaqTodo::runningTodoApp(const Preferences& preferences) const {
    if (!preferences.activeTodoStrip || !preferences.todoApp) return nullptr;
    return platform::Desktop::current().applicationWithBundleIdentifier(*preferences.todoApp);
}

std::optional<int> MosaqTodo::todoScreenIndex(const std::vector<Rect>& frames, const SpaceFlip& flip) {
    auto engine = engine_.lock();
    auto app = engine ? runningTodoApp(engine->todoPreferences()) : nullptr;
    if (!app) {
        // Forgotten along with the application, so a later launch starts from a fresh search.
        window_.reset();
        return std::nullopt;
    }
    const std::int32_t pid = app->processIdentifier();
    std::optional<TopLeftRect> bounds;
    // The process must match too: a key left from an earlier run of the application is passed
    // over, and the search below replaces it.
    if (window_ && window_->pid == pid) {
        // The bounds are read anew on each call, since the window may have moved. One that is gone
        // or off screen leaves them empty and leads to the search.
        auto records = WindowServerWindow::describe({window_->windowID});
        if (auto found = records.find(window_->windowID); found != records.end() && found->second.onScreen)
            bounds = found->second.bounds;
    }
    if (!bounds) {
        // The app's frontmost ordinary window; slivers of a point do not count.
        auto windows = WindowServerWindow::onScreenWindows();
        auto front = std::find_if(windows.begin(), windows.end(), [&](const WindowServerWindow& w) {
            return w.pid == pid && w.level == 0 && w.bounds.width() > 1;
        });
        if (front == windows.end()) {
            window_.reset();
            return std::nullopt;
        }
        window_ = WindowKey{pid, front->windowID};
        bounds = front->bounds;
    }
    // Bare screens are built from the frames instead of asking the engine, whose own list gets its
    // strip from this method and would lead back here. Their order follows the frames, so the
    // result indexes both.
    std::vector<SnapScreen> screens;
    for (std::size_t i = 0; i < frames.size(); ++i)
        screens.push_back(SnapScreen{.id = std::to_string(i), .frame = frames[i], .visibleFrame = frames[i]});
    return SnapGeometry::screenIndex(flip.bottomLeft(*bounds), screens);
}

void MosaqTodo::reflow() {
    auto engine = engine_.lock();
    if (!engine) return;
    if (!engine->isActive()) {
        engine->appendLog("todo: not listening");
        return;
    }
    const Preferences preferences = engine->todoPreferences();
    auto app = runningTodoApp(preferences);
    // An application that is not running and one without a connection end in the same message
    // below.
    auto connection = app ? engine->connection(*app) : nullptr;
    if (!connection) {
        lastFit_ = "no Todo app this build may move";
        engine->appendLog("todo: " + preferences.todoApp.value_or("no app") +
                          " isn't running, or isn't one this build may move");
        return;
    }
    std::weak_ptr<MosaqTodo> weakSelf = weak_from_this();
    std::weak_ptr<AXAppConnection> weakConnection = connection;
    // The scan is handed over by reference on the connection's thread, so the inner lambda takes
    // its own copy before the hop to the main queue.
    const bool taken = connection->scan([weakSelf, weakConnection](const AppScan& scan) {
        platform::RunLoop::main().async([weakSelf, weakConnection, scan] {
            auto self = weakSelf.lock();
            auto connection = weakConnection.lock();
            if (self && connection) self->fit(scan, connection);
        });
    });
    // A refused scan is an application that did not answer: no windows.
    if (!taken) fit(AppScan{.pid = connection->pid()}, connection);
}

void MosaqTodo::fit(const AppScan& scan, const std::shared_ptr<AXAppConnection>& connection) {
    auto engine = engine_.lock();
    if (!engine) return;
    // This list serves only for the flip. Its strip may still rest on an older window, so the list
    // is read again once the window is chosen.
    const auto flip = SpaceFlip::primary(engine->snapScreens());
    if (!flip) return;

    // Pointers into the scan, which outlives them because the caller holds it for the whole call.
    std::vector<const WindowSnapshot*> candidates;
    for (const auto& w : scan.windows)
        if (isMovable(w)) candidates.push_back(&w);
    if (candidates.empty()) {
        lastFit_ = "the Todo app has no window to keep";
        engine->appendLog("todo: " + connection->name() + " has no standard window");
        return;
    }
    // The first candidate is only a fallback; a remembered window that is still movable wins,
    // which keeps repeated reflows on the same one. With candidates 11 and 12, remembering 12
    // picks 12, while remembering 13 picks 11.
    const WindowSnapshot* chosen = candidates.front();
    if (window_) {
        auto remembered = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const WindowSnapshot* w) { return w->windowID == window_->windowID; });
        if (remembered != candidates.end()) chosen = *remembered;
    }
    window_ = WindowKey{scan.pid, chosen->windowID};

    // Building the list finds the window just remembered.
    const std::vector<SnapScreen> screens = engine->snapScreens();
    auto todoScreen =
        std::find_if(screens.begin(), screens.end(), [](const SnapScreen& s) { return s.todo.has_value(); });
    const Preferences preferences = engine->todoPreferences();
    // The end check comes first because there is no screen to read when none carries a strip. A
    // screen whose strip cannot be worked out ends the same way.
    std::optional<Rect> strip =
        todoScreen == screens.end() ? std::nullopt : TodoLayout::todoRect(*todoScreen, preferences.gap);
    if (!strip) {
        lastFit_ = "no strip";
        engine->appendLog("todo: no screen keeps the strip");
        return;
    }
    const int todoIndex = static_cast<int>(todoScreen - screens.begin());
    const TopLeftRect target = flip->topLeft(*strip);

    // Checked again because the engine may have been paused while the scan ran. The other
    // applications are still asked, and clearStrip makes the same check before it moves anything.
    if (engine->isActive() && !screens.empty()) {
        place(*engine, Move{.key = *window_,
                            .connection = connection,
                            .title = std::string(stripTitle),
                            .appName = connection->name(),
                            .windowTitle = chosen->title,
                            .from = *chosen->frame,
                            .to = target,
                            .screenIndex = todoIndex,
                            .fit = FinalFit{.bounds = todoScreen->usableFrame(false, true),
                                            .gap = preferences.gap,
                                            .flip = *SpaceFlip::primary(screens)}});
    }

    // One snapshot, copied into each scan's callback, so that all answers are judged against the
    // same screens and strip however late they come.
    Clearing clearing{.todoWindow = window_->windowID,
                      .screens = screens,
                      .todoScreen = todoIndex,
                      .flip = *flip,
                      .area = todoScreen->usableFrame(),
                      .gap = preferences.gap,
                      .side = preferences.side};
    const int asked = askOthers(engine, clearing);

    // A target at 1512.5,38 of 400 by 900 with five applications asked reads "to 1512,38 400×900,
    // 5 apps asked about their windows" after the window's key.
    lastFit_ = window_->text() + " to " + whole(target.minX()) + "," + whole(target.minY()) + " " +
               whole(target.width()) + "\u00D7" + whole(target.height()) + ", " + std::to_string(asked) +
               " apps asked about their windows";
    engine->appendLog("todo: fit " + lastFit_);
}

int MosaqTodo::askOthers(const std::shared_ptr<Engine>& engine, const Clearing& clearing) const {
    const std::int32_t self = ::getpid();
    // A set, so an application with several windows on screen is asked once.
    std::set<std::int32_t> pids;
    for (const auto& w : WindowServerWindow::onScreenWindows())
        if (w.level == 0 && w.pid != self) pids.insert(w.pid);

    auto& desktop = platform::Desktop::current();
    const auto ours = desktop.bundleIdentifier();
    const auto ignored = engine->todoPreferences().ignoredApps;
    int asked = 0;
    for (std::int32_t pid : pids) {
        if (pid <= 0) continue;
        auto app = desktop.application(pid);
        if (!app) continue;
        const auto& bundleID = app->bundleIdentifier();
        // The process itself was left out by pid; this also skips other processes with the same
        // bundle identifier. An application without an identifier passes both this test and the
        // ignored list.
        if (bundleID && ours && *bundleID == *ours) continue;
        if (bundleID && std::find(ignored.begin(), ignored.end(), *bundleID) != ignored.end()) continue;
        auto connection = engine->connection(*app);
        if (!connection) continue;
        ++asked;
        std::weak_ptr<Engine> weakEngine = engine;
        std::weak_ptr<AXAppConnection> weakConnection = connection;
        // A refused scan leaves the application counted: it was asked.
        connection->scan([weakEngine, weakConnection, clearing](const AppScan& scan) {
            platform::RunLoop::main().async([weakEngine, weakConnection, clearing, scan] {
                auto engine = weakEngine.lock();
                auto connection = weakConnection.lock();
                if (engine && connection) clearStrip(*engine, scan, clearing, connection);
            });
        });
    }
    return asked;
}

void MosaqTodo::clearStrip(Engine& engine, const AppScan& scan, const Clearing& clearing,
                           const std::shared_ptr<AXAppConnection>& connection) {
    for (const auto& w : scan.windows) {
        if (w.windowID == clearing.todoWindow || !isMovable(w)) continue;
        // Converted with the snapshot's flip, because the frame is compared with the snapshot's
        // screens and area.
        const Rect frame = clearing.flip.bottomLeft(*w.frame);
        if (SnapGeometry::screenIndex(frame, clearing.screens) != clearing.todoScreen) continue;
        // No value means the window needs no shift, and it stays where it is.
        auto cleared = TodoLayout::shiftedOff(clearing.side, frame, clearing.area, clearing.gap);
        if (!cleared) continue;
        if (!engine.isActive()) continue;
        // Read at the time of the move for the final fit, while the target keeps the flip its area
        // was measured with. Without a main display nothing is moved.
        auto flip = SpaceFlip::primary(engine.snapScreens());
        if (!flip) continue;
        place(engine,
              Move{.key = WindowKey{scan.pid, w.windowID},
                   .connection = connection,
                   .title = std::string(outOfStripTitle),
                   .appName = connection->name(),
                   .windowTitle = w.title,
                   .from = *w.frame,
                   .to = clearing.flip.topLeft(*cleared),
                   .screenIndex = clearing.todoScreen,
                   .fit = FinalFit{.bounds = clearing.area, .gap = engine.todoPreferences().gap, .flip = *flip}});
    }
}

}  // namespace pellucor
