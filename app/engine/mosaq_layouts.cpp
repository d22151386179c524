/*
 * Reads the windows on one display into a layout and brings a saved layout back. `capture` and
 * `restore` follow the same path: they pick a screen, note the stacking order and levels from the
 * window server, and ask the applications for their windows through `askApps`. When the last
 * answer is in, `finishCapture` or `finishRestore` does the rest on the main thread. A shared
 * context carries the state across that wait, including the engine, which stays alive until the
 * step is let go. Saved frames have a bottom-left origin, while scanned ones are top-left and are
 * flipped first.
 */
#include "app/engine/mosaq_layouts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/core/mosaq_display.h"
#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_snap_engine.h"
#include "layout/layout_matcher.h"
#include "layout/layout_scaling.h"
#include "layout/snap_geometry.h"
#include "layout/window_rules.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {

// Usable areas this close count as the same in the summary.
constexpr double sameArea = 0.5;

// Compares position and size separately, each difference up to and including the tolerance; a
// shift of 0.4 in x alone still counts as the same at 0.5.
bool within(const Rect& a, const Rect& b, double tolerance) {
    return std::fabs(a.minX() - b.minX()) <= tolerance && std::fabs(a.minY() - b.minY()) <= tolerance &&
           std::fabs(a.width() - b.width()) <= tolerance && std::fabs(a.height() - b.height()) <= tolerance;
}

// Past every listed window: windows the window server does not list.
std::size_t stackPlace(const MosaqLayouts::StackOrder& stack, std::uint32_t windowID) {
    // With three listed windows the places are 0, 1 and 2, and an unlisted one gets 3. Unlisted
    // windows share that place, so the stable sorts keep them in the order they came.
    auto it = stack.find(windowID);
    return it == stack.end() ? stack.size() : it->second;
}

// Without preferences no application is ignored.
bool isIgnored(const MosaqPreferences* preferences, const std::string& bundleID) {
    if (!preferences) return false;
    return std::ranges::find(preferences->ignoredApps(), bundleID) != preferences->ignoredApps().end();
}

platform::RunningApplicationPtr runningApplication(std::int32_t pid) {
    for (auto& app : platform::Workspace::shared().runningApplications())
        if (app->processIdentifier() == pid) return app;
    return nullptr;
}

std::string integerText(double value) {
    // A damaged layout may hold anything; it still prints.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return "?";
    // The cast drops the fraction, so 875.6 prints as 875. Values near the limit of 64 bits were
    // turned away above because casting one out of range is undefined.
    return std::to_string(static_cast<std::int64_t>(value));
}

}  // namespace

// ---- Gathering

void MosaqLayouts::Gather::add(AppWindows answer) {
    // Answers are kept in the order they arrive, which need not be the order the applications were
    // asked in. There is no lock, so calls must come on the main thread.
    results_.push_back(std::move(answer));
    if (--left_ != 0) return;
    // Let go of the step (and the engine it holds) here, on the main thread:
    // a scan's block may still hold the gathering on its connection thread.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(results_);
}

// The entries must not be empty: `done` runs when the count falls to zero inside `add`, and with
// nothing to add that would never happen. Both callers handle the empty case themselves. If the
// last outstanding scan is refused, `done` runs before this method returns.
void MosaqLayouts::askApps(const std::vector<AppEntry>& entries, Gather::Done done) {
    auto gather = std::make_shared<Gather>(static_cast<std::ptrdiff_t>(entries.size()), std::move(done));
    for (const AppEntry& entry : entries) {
        const bool taken = entry.connection->scan([gather, entry](const AppScan& scan) {
            // The scan answers on the connection's thread; the hop to the main loop keeps the
            // gathering on one thread.
            platform::RunLoop::main().async([gather, entry, scan] {
                gather->add({entry.bundleID, entry.name, entry.connection, scan});
            });
        });
        // Refused (its thread is gone): an answer with no windows, now, or
        // the gathering would wait for ever.
        if (!taken)
            gather->add({entry.bundleID, entry.name, entry.connection, AppScan{.pid = entry.connection->pid()}});
    }
}

// ---- Tables and rules

MosaqLayouts::StackOrder MosaqLayouts::stackOrder(const std::vector<WindowServerWindow>& onScreen) {
    // Maps a window to its index in the list, 0 being the frontmost. `emplace` keeps the first
    // place if an ID were to repeat.
    StackOrder stack;
    for (std::size_t i = 0; i < onScreen.size(); ++i)
        stack.emplace(onScreen[i].windowID, i);
    return stack;
}

MosaqLayouts::WindowLevels MosaqLayouts::windowLevels(const std::vector<WindowServerWindow>& onScreen) {
    WindowLevels levels;
    for (const auto& window : onScreen)
        levels.emplace(window.windowID, window.level);
    return levels;
}

// Keeps the windows the rules allow to be moved, front to back. A window the window server did not
// list goes to the rules without a level. Windows without a frame are dropped here, which is why
// `finishCapture` can read the frame without a check.
std::vector<WindowSnapshot> MosaqLayouts::movableWindows(const AppWindows& app, const StackOrder& stack,
                                                         const WindowLevels& levels) {
    std::vector<WindowSnapshot> kept;
    for (const WindowSnapshot& snapshot : app.scan.windows) {
        auto level = levels.find(snapshot.windowID);
        const auto traits =
            snapshot.traits(level == levels.end() ? std::nullopt : std::optional<std::int64_t>(level->second));
        if (WindowRules::refusal(traits) || !snapshot.frame) continue;
        kept.push_back(snapshot);
    }
    std::ranges::stable_sort(kept, {}, [&](const WindowSnapshot& w) { return stackPlace(stack, w.windowID); });
    return kept;
}

// Takes the frontmost application's first listed window at level 0 that is wider than 1, and
// returns the index of its screen. Falls back to screen 0 if there is no such application or
// window.
int MosaqLayouts::frontWindowScreen(const std::vector<SnapScreen>& screens,
                                    const std::vector<WindowServerWindow>& onScreen, const SpaceFlip& flip) {
    auto front = platform::Workspace::shared().frontmostApplication();
    if (!front) return 0;
    for (const auto& window : onScreen)
        if (window.pid == front->processIdentifier() && window.level == 0 && window.bounds.width() > 1)
            return SnapGeometry::screenIndex(flip.bottomLeft(window.bounds), screens);
    return 0;
}

// An origin of 0,25 with a size of 1440 by 875.6 reads "0,25 1440×875".
std::string MosaqLayouts::areaText(const Rect& area) {
    return integerText(area.minX()) + "," + integerText(area.minY()) + " " + integerText(area.width()) + "\u00D7" +
           integerText(area.height());
}

// ---- Capture

struct MosaqLayouts::CaptureContext {
    // Strong, so the engine is still there for the log when the answers come in.
    std::shared_ptr<MosaqSnapEngine> engine;
    StackOrder stack;
    WindowLevels levels;
    SpaceFlip flip;
    // The screens as they were at the start; the windows are sorted onto these, so `index` keeps
    // its meaning through the wait.
    std::vector<SnapScreen> screens;
    int index = 0;
    LayoutDisplay display;
    std::function<void(std::optional<LayoutCapture>)> completion;
};

// The completion gets nothing if the engine is gone or inactive or no primary flip is found, and
// an empty layout if there is no application to ask. In those cases it runs before this method
// returns.
void MosaqLayouts::capture(std::optional<std::string> displayID,
                           std::function<void(std::optional<LayoutCapture>)> completion) {
    // Refers to the caller's `completion`, so it must not be used once that has been moved into
    // the context below.
    auto finish = [&completion](std::optional<LayoutCapture> result) {
        if (completion) completion(std::move(result));
    };
    auto owner = engine.lock();
    if (!owner || !owner->isActive()) return finish(std::nullopt);
    auto context = std::make_shared<CaptureContext>();
    context->screens = owner->snapScreens();
    const auto flip = SpaceFlip::primary(context->screens);
    if (!flip) return finish(std::nullopt);
    context->engine = owner;
    context->flip = *flip;
    const auto onScreen = WindowServerWindow::onScreenWindows();

    std::optional<int> chosen;
    if (displayID)
        for (std::size_t i = 0; i < context->screens.size() && !chosen; ++i)
            if (context->screens[i].id == *displayID) chosen = static_cast<int>(i);
    // An ID that matches no screen is treated like no ID: the front window's screen is taken.
    context->index = chosen.value_or(frontWindowScreen(context->screens, onScreen, context->flip));

    const SnapScreen& screen = context->screens[static_cast<std::size_t>(context->index)];
    // Stands in when no display has this screen's ID; index 1 gives "Display 2".
    std::string name = "Display " + std::to_string(context->index + 1);
    for (const auto& display : MosaqDisplay::current())
        if (display.uuid == screen.id) {
            name = display.name;
            break;
        }
    // The usable area is saved with the full frame because `finishRestore` scales from it.
    context->display = LayoutDisplay{screen.id, name, screen.frame, screen.usableFrame()};
    context->stack = stackOrder(onScreen);
    context->levels = windowLevels(onScreen);
    context->completion = std::move(completion);

    const pid_t own = ::getpid();
    const auto ownBundle = platform::Desktop::current().bundleIdentifier();
    // A set, so a process with several windows is asked once.
    std::set<std::int32_t> pids;
    for (const auto& window : onScreen)
        if (window.level == 0 && window.pid != own) pids.insert(window.pid);
    std::vector<AppEntry> entries;
    for (std::int32_t pid : pids) {
        if (pid <= 0) continue;
        auto app = runningApplication(pid);
        // Saved windows are matched to applications by bundle ID, so a process without one cannot
        // be part of a layout.
        if (!app || !app->bundleIdentifier()) continue;
        const std::string& bundleID = *app->bundleIdentifier();
        // The process ID above rules out this very process; the bundle ID also rules out another
        // running copy of the application.
        if ((ownBundle && bundleID == *ownBundle) || isIgnored(owner->preferences(), bundleID)) continue;
        auto connection = owner->connection(*app);
        if (!connection) continue;
        entries.push_back({bundleID, app->localizedName().value_or(bundleID), std::move(connection)});
    }
    if (entries.empty()) return finishCapture(*context, {});
    askApps(entries, [context](const std::vector<AppWindows>& results) { finishCapture(*context, results); });
}

void MosaqLayouts::finishCapture(const CaptureContext& context, const std::vector<AppWindows>& results) {
    LayoutCapture capture{.display = context.display};
    std::vector<std::size_t> places;
    for (const AppWindows& app : results) {
        // Several processes may share a bundle ID; it is listed once even if more than one stays
        // silent.
        if (!app.scan.answered && std::ranges::find(capture.unanswered, app.bundleID) == capture.unanswered.end())
            capture.unanswered.push_back(app.bundleID);
        // Counts the windows kept from this answer: if the second of three is on another screen,
        // the first and third get 0 and 1.
        std::int64_t order = 0;
        for (const WindowSnapshot& snapshot : movableWindows(app, context.stack, context.levels)) {
            const Rect frame = context.flip.bottomLeft(*snapshot.frame);
            if (SnapGeometry::screenIndex(frame, context.screens) != context.index) continue;
            capture.windows.push_back({app.bundleID, app.name, snapshot.title, frame, order++});
            // Must stay in step with `capture.windows`, since the sort below looks places up by
            // the same index.
            places.push_back(stackPlace(context.stack, snapshot.windowID));
        }
    }
    // Sorts indices instead of windows to bring all applications into one front-to-back order.
    // Places 4, 1, 3 give the sequence 1, 2, 0. Each index occurs once, so moving the windows out
    // by it empties none twice.
    std::vector<std::size_t> sequence(capture.windows.size());
    for (std::size_t i = 0; i < sequence.size(); ++i)
        sequence[i] = i;
    std::ranges::stable_sort(sequence, {}, [&](std::size_t i) { return places[i]; });
    std::vector<LayoutWindow> sorted;
    sorted.reserve(sequence.size());
    for (std::size_t i : sequence)
        sorted.push_back(std::move(capture.windows[i]));
    capture.windows = std::move(sorted);

    context.engine->appendLog("layout: read " + std::to_string(capture.windows.size()) + " windows on screen " +
                              std::to_string(context.index + 1));
    for (const AppWindows& app : results)
        if (!app.scan.answered)
            context.engine->appendLog("layout: " + app.name + " did not answer; a layout saved again keeps " +
                                      app.name + "'s windows from before");
    if (context.completion) context.completion(std::move(capture));
}

// ---- Restore

struct MosaqLayouts::RestoreContext {
    // Weak, unlike the engine: if the layouts object goes away during the wait, `finishRestore`
    // does nothing.
    std::weak_ptr<MosaqLayouts> layouts;
    std::shared_ptr<MosaqSnapEngine> engine;
    SavedLayout layout;
    StackOrder stack;
    WindowLevels levels;
    SnapScreen screen;
    int index = 0;
    Rect area;
    std::string reason;
    std::vector<std::string> notRunning;
};

// Does nothing if the engine is gone or inactive or there are no screens. The rest depends on the
// applications' answers, so windows usually move after this method has returned.
void MosaqLayouts::restore(const SavedLayout& layout, std::optional<std::string> displayID, const std::string& reason) {
    auto owner = engine.lock();
    if (!owner || !owner->isActive()) return;
    const auto screens = owner->snapScreens();
    if (screens.empty()) return;
    auto context = std::make_shared<RestoreContext>();
    context->layouts = weak_from_this();
    context->engine = owner;
    context->layout = layout;
    context->reason = reason;

    std::optional<int> chosen;
    if (displayID)
        for (std::size_t i = 0; i < screens.size() && !chosen; ++i)
            if (screens[i].id == *displayID) chosen = static_cast<int>(i);
    // The requested display comes first, then the screen the scaling code picks for this layout,
    // then screen 0.
    if (!chosen) chosen = LayoutScaling::screenIndex(layout, screens);
    context->index = chosen.value_or(0);
    context->screen = screens[static_cast<std::size_t>(context->index)];
    context->area = context->screen.usableFrame();
    const auto onScreen = WindowServerWindow::onScreenWindows();
    context->stack = stackOrder(onScreen);
    context->levels = windowLevels(onScreen);

    const auto running = platform::Workspace::shared().runningApplications();
    std::vector<AppEntry> entries;
    for (const std::string& bundleID : layout.bundleIDs()) {
        // The name saved with the application's first window is used, so one that is not running
        // can still be named in the summary.
        std::string name = bundleID;
        for (const auto& w : layout.windows)
            if (w.bundleID == bundleID) {
                name = w.appName;
                break;
            }
        std::vector<platform::RunningApplicationPtr> processes;
        for (const auto& app : running)
            if (app->bundleIdentifier() == bundleID) processes.push_back(app);
        // Noted before the ignored check, so an ignored application that is not running is named
        // in the summary as well.
        if (processes.empty()) {
            context->notRunning.push_back(name);
            continue;
        }
        // Ignored applications are not asked, so their saved windows find no partner and count as
        // skipped.
        if (isIgnored(owner->preferences(), bundleID)) continue;
        for (const auto& app : processes)
            if (auto connection = owner->connection(*app)) entries.push_back({bundleID, name, std::move(connection)});
    }

    owner->appendLog("layout: bringing back " + layout.name + " (" + reason + ") on screen " +
                     std::to_string(context->index + 1));
    // With nobody to ask, the last step still runs, so the summary is written.
    if (entries.empty()) return finishRestore(*context, {});
    askApps(entries, [context](const std::vector<AppWindows>& results) { finishRestore(*context, results); });
}

void MosaqLayouts::finishRestore(const RestoreContext& context, const std::vector<AppWindows>& results) {
    MosaqSnapEngine& owner = *context.engine;
    // Either may have changed while the applications were answering.
    if (context.layouts.expired() || !owner.isActive()) return;
    const SavedLayout& layout = context.layout;

    // Keeps the connection next to the window, because one bundle ID can stand for several
    // processes and the move has to go through the one that owns the window.
    struct Found {
        WindowSnapshot snapshot;
        std::shared_ptr<AXAppConnection> connection;
    };
    std::vector<OpenWindow> open;
    std::unordered_map<std::uint32_t, Found> table;
    for (const std::string& bundleID : layout.bundleIDs()) {
        std::vector<Found> windows;
        for (const AppWindows& app : results) {
            if (app.bundleID != bundleID) continue;
            for (auto& snapshot : movableWindows(app, context.stack, context.levels))
                windows.push_back({std::move(snapshot), app.connection});
        }
        // Across every process of the application, front to back.
        std::ranges::stable_sort(windows, {},
                                 [&](const Found& f) { return stackPlace(context.stack, f.snapshot.windowID); });
        // Numbered after the sort, so the order runs across processes: the frontmost window is 0
        // whichever process it belongs to.
        std::int64_t order = 0;
        for (auto& found : windows) {
            // The title has to be copied before the next line moves `found` into the table.
            open.push_back({found.snapshot.windowID, bundleID, found.snapshot.title, order++});
            table.insert_or_assign(found.snapshot.windowID, std::move(found));
        }
    }

    // A match pairs an index into the saved windows with the ID of an open window, which leads
    // back to its snapshot and connection through `table`.
    const auto matches = LayoutMatcher::match(layout.windows, open);
    for (const LayoutMatch& match : matches) {
        auto it = table.find(match.window);
        if (it == table.end() || !it->second.snapshot.frame) continue;
        const Found& found = it->second;
        const LayoutWindow& saved = layout.windows[static_cast<std::size_t>(match.saved)];
        // Goes from the usable area the layout was saved with to the one of the chosen screen, so
        // a layout from another display size is fitted to this one.
        const Rect target = LayoutScaling::place(saved.frame, layout.display.area, context.area, context.screen.frame);
        if (!owner.isActive()) continue;
        // Asked for anew for each window rather than kept from the start of the restore, as the
        // displays may have changed during the wait.
        const auto flip = MosaqSnapEngine::displayFlip();
        if (!flip) continue;
        const TopLeftRect read = *found.snapshot.frame;
        const Rect current = flip->bottomLeft(read);
        const bool moved = owner.startMove({.key = {found.connection->pid(), match.window},
                                            .connection = found.connection,
                                            .flip = *flip,
                                            .from = read,
                                            .current = current,
                                            .rect = target,
                                            .calculated = target,
                                            .bounds = context.area,
                                            .title = layout.name,
                                            .source = MosaqSnapEngine::Source::layout,
                                            .windowTitle = found.snapshot.title,
                                            .screen = context.index,
                                            .reportsLastAction = false});
        // Skips the history below, so a window that was not moved keeps what the history already
        // holds for it.
        if (!moved) {
            owner.appendLog(
                refusalText(MoveRefusal::alreadyThere, {.road = layout.name, .detail = std::to_string(match.window)}));
            continue;
        }
        // The frame it leaves is its way back.
        owner.history().prepare(match.window, current, true);
        // Follows `prepare`, which has just been given the frame to go back to.
        owner.history().forgetLastAction(match.window);
    }

    // Counts matches, not moves: a window that was already in place is among the pairs. Five saved
    // windows with three matches read "3 of 5 windows, 2 skipped". The comparison before the
    // subtraction keeps the unsigned difference from wrapping.
    const std::size_t pairs = matches.size(), saved = layout.windows.size();
    std::string summary = layout.name + " (" + context.reason + ") on screen " + std::to_string(context.index + 1) +
                          ": " + std::to_string(pairs) + " of " + std::to_string(saved) + " windows";
    if (saved > pairs) summary += ", " + std::to_string(saved - pairs) + " skipped";
    if (!context.notRunning.empty()) {
        summary += ", not running: ";
        for (std::size_t i = 0; i < context.notRunning.size(); ++i)
            summary += (i ? ", " : "") + context.notRunning[i];
    }
    // Scaling is mentioned only if the two usable areas differ by more than half a point in
    // position or size, so rounding does not show up as a change.
    if (!within(layout.display.area, context.area, sameArea))
        summary += ", scaled from " + areaText(layout.display.area) + " to " + areaText(context.area);
    owner.appendLog("layout: " + summary);
}

}  // namespace pellucor
