// The action step: where one window goes, the record of the move, the glide,
// the click that cuts glides short, and what a final write's report teaches.

#include <cmath>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/window_server_window.h"
#include "layout/snap_calculator.h"
#include "layout/snap_geometry.h"
#include "layout/window_rules.h"
#include "platform/foundation/clock.h"

namespace pellucor {

namespace {

// Each of the four values may differ by the full tolerance on its own, and the bound is inclusive.
// With a tolerance of 2, an 800 by 600 rect at (0, 0) matches an 802 by 602 one at (2, 2), but not
// an 800 by 600 one at (3, 0).
bool within(const Rect& a, const Rect& b, double tolerance) {
    return std::fabs(a.origin.x - b.origin.x) <= tolerance && std::fabs(a.origin.y - b.origin.y) <= tolerance &&
           std::fabs(a.width() - b.width()) <= tolerance && std::fabs(a.height() - b.height()) <= tolerance;
}

}  // namespace

// The level comes from the window server, not from the snapshot. A window the server doesn't list
// gets no level at all, and traits() has to cope with that.
WindowTraits MosaqSnapEngine::windowTraits(const WindowSnapshot& snapshot) {
    const auto described = WindowServerWindow::describe({snapshot.windowID});
    auto it = described.find(snapshot.windowID);
    return snapshot.traits(it == described.end() ? std::nullopt : std::optional<std::int64_t>(it->second.level));
}

// The gate apply and pickerWindowRead share. A returned value means the snapshot exists and has a
// frame, which is why both callers dereference snapshot->frame without checking it again.
std::optional<MosaqSnapEngine::ReadyWindow> MosaqSnapEngine::readyWindow(std::string_view road, std::string_view verb,
                                                                         const std::optional<WindowSnapshot>& snapshot,
                                                                         const AXAppConnection& connection) {
    const std::string app = connection.name();
    if (!snapshot || !snapshot->frame) {
        appendLog(refusalText(MoveRefusal::noWindow, {.road = road, .app = app, .detail = verb}));
        return std::nullopt;
    }
    // Rules are asked before snapScreens runs, because that call may publish a report and a window
    // left alone should cause nothing but its log line.
    if (auto refusal = WindowRules::refusal(windowTraits(*snapshot))) {
        appendLog(refusalText(MoveRefusal::leftAlone, {.road = road, .app = app, .detail = refusal->rawValue()}));
        return std::nullopt;
    }
    ReadyWindow ready{.key = {connection.pid(), snapshot->windowID}, .screens = snapScreens()};
    const auto flip = SpaceFlip::primary(ready.screens);
    if (!flip) return std::nullopt;
    ready.flip = *flip;
    // While the animator holds a target for this window, that target counts as its place, not the
    // frame read in mid-glide. A second action during a glide is therefore worked out from where
    // the first one ends.
    ready.current = flip->bottomLeft(animator_->target(ready.key).value_or(*snapshot->frame));
    return ready;
}

// The common end of apply and moveToPick. False has one meaning, that the window already stands at
// the rect, so the callers can log that reason without asking further.
bool MosaqSnapEngine::startMove(const Move& move) {
    const std::uint32_t window = move.key.windowID;
    if (within(move.rect, move.current, alreadyThere)) {
        // The action still becomes the window's last one although nothing moves. It is stored with
        // the current rect, since the window will not be sent to move.rect.
        if (move.resulting) history_.record(window, *move.resulting, move.subAction, move.current);
        return false;
    }
    // History gets the rect that is asked for, before anyone knows whether the window accepts it.
    // writeReported puts the real frame in its place later.
    if (move.resulting) history_.record(window, *move.resulting, move.subAction, move.rect);
    // Layout rects count from the bottom left, while the glide and the move record use top-left
    // ones, so the rect is turned here once for both.
    const TopLeftRect asked = move.flip.topLeft(move.rect);
    recordMove({.key = move.key,
                .action = move.action,
                .resulting = move.resulting,
                .title = move.title,
                .source = move.source,
                .app = move.connection->name(),
                .windowTitle = move.windowTitle,
                .started = platform::Date::now(),
                .from = move.from,
                .calculated = move.flip.topLeft(move.calculated),
                .asked = asked,
                .screen = move.screen});
    const double gap = preferences_ ? preferences_->gap() : 0;
    // The glide starts at move.from, the frame as it was read, because move.current may already be
    // the end of an earlier glide. The bounds, gap and flip go along for the fit at the end.
    animator_->animate({move.key, move.connection, move.from, asked, FinalFit{move.bounds, gap, move.flip}});
    // Has to follow animate: watchInterrupts installs nothing while the animator has no tracks.
    watchInterrupts();
    if (move.reportsLastAction) publishLastAction(move.action, move.connection->name());
    return true;
}

// Window reads answer later, so isActive_ is checked here again even though frontConnection tested
// it before the read. An engine switched off in between drops the answer without a log line.
void MosaqSnapEngine::apply(WindowAction action, const std::optional<WindowSnapshot>& snapshot,
                            const std::shared_ptr<AXAppConnection>& connection, Source source,
                            std::optional<int> screenIndex) {
    if (!isActive_ || !connection) return;
    const std::string name(action.rawValue());
    auto ready = readyWindow(name, "move", snapshot, *connection);
    if (!ready) return;
    const WindowKey key = ready->key;
    const std::string number = std::to_string(snapshot->windowID);
    const TopLeftRect read = *snapshot->frame;

    // Restore takes its rect from history and bypasses both the calculator and startMove. It is
    // therefore never turned down as already there, and it records no new last action.
    if (action == WindowAction::restore) {
        auto restore = history_.restoreRect(snapshot->windowID);
        if (!restore) return appendLog(refusalText(MoveRefusal::nothingToGoBackTo, {.road = name, .detail = number}));
        // The window is leaving the place its last snap gave it, so that snap must not count as
        // the latest action any more.
        history_.forgetLastAction(snapshot->windowID);
        const TopLeftRect asked = ready->flip.topLeft(*restore);
        recordMove({.key = key,
                    .action = action,
                    .resulting = action,
                    .title = std::string(action.title()),
                    .source = source,
                    .app = connection->name(),
                    .windowTitle = snapshot->title,
                    .started = platform::Date::now(),
                    .from = read,
                    .calculated = asked,
                    .asked = asked,
                    .screen = SnapGeometry::screenIndex(*restore, ready->screens)});
        // No final fit is passed: the remembered rect is asked for as it is, without bounds or
        // gap.
        animator_->animate({key, connection, read, asked, std::nullopt});
        return watchInterrupts();
    }

    // Must come before startMove, which records the new action. Read afterwards, last would be
    // this action and not the one before it.
    auto last = history_.prepare(snapshot->windowID, ready->current, source != Source::drag);
    std::optional<SizeLimits> limits;
    // Limits exist only for windows whose earlier moves taught writeReported something. Without an
    // entry the calculator gets none.
    if (auto it = limits_.find(snapshot->windowID); it != limits_.end()) limits = it->second;
    SnapRequest request{
        .action = action,
        .window = ready->current,
        .screens = ready->screens,
        .screenIndex = screenIndex,
        .last = last,
        .limits = limits,
        .resizable = snapshot->sizeSettable,
        .settings = snapSettings(),
    };
    auto result = SnapCalculator::calculate(request);
    if (!result) return appendLog(refusalText(MoveRefusal::nothingToDo, {.road = name, .detail = number}));
    // The action asked for and the one the calculator settled on are kept apart. History stores
    // the second, and the move's log line shows both.
    const bool moved = startMove({.key = key,
                                  .connection = connection,
                                  .flip = ready->flip,
                                  .from = read,
                                  .current = ready->current,
                                  .rect = result->rect,
                                  .calculated = result->calculated,
                                  .bounds = result->bounds,
                                  .action = action,
                                  .resulting = result->action,
                                  .subAction = result->subAction,
                                  .title = std::string(result->title()),
                                  .source = source,
                                  .windowTitle = snapshot->title,
                                  .screen = result->screenIndex});
    if (!moved) appendLog(refusalText(MoveRefusal::alreadyThere, {.road = name, .detail = number}));
}

// Built anew for each request, so a changed gap or repeat mode takes effect at the next action
// without preferencesChanged doing anything for it. Before preferences arrive, the gap is 0 and
// repeats cycle sizes.
SnapSettings MosaqSnapEngine::snapSettings() const {
    return {.gap = preferences_ ? preferences_->gap() : 0,
            .repeatMode = preferences_ ? preferences_->repeatMode() : RepeatMode(RepeatMode::cycleSizes),
            .almostMaximizeShare = almostMaximizeShare,
            .sizeStep = sizeStep};
}

void MosaqSnapEngine::publishLastAction(std::optional<WindowAction> action, const std::string& app) {
    // Both at once: a report never pairs the new action with the old application.
    MosaqEngineReport next = report_;
    if (action) next.lastAction = action;
    next.lastActionApp = app;
    publishReport(std::move(next));
}

// The pick already carries its rects, so no calculator runs. What remains is finding the window's
// current place, preparing its history and starting the move.
void MosaqSnapEngine::moveToPick(const GridPick& pick, const PickTarget& target) {
    if (!isActive_ || !target.connection) return;
    const auto flip = displayFlip();
    if (!flip) return;
    const std::uint32_t window = target.key.windowID;
    const Rect current = flip->bottomLeft(animator_->target(target.key).value_or(target.frame));
    history_.prepare(window, current, true);
    // If the pick has no action, startMove records nothing, and the older snap would otherwise
    // still pass for the window's last action.
    history_.forgetLastAction(window);
    const bool moved = startMove({.key = target.key,
                                  .connection = target.connection,
                                  .flip = *flip,
                                  .from = target.frame,
                                  .current = current,
                                  .rect = pick.rect,
                                  .calculated = pick.calculated,
                                  .bounds = pick.bounds,
                                  .action = pick.action,
                                  .resulting = pick.action,
                                  .subAction = pick.subAction,
                                  .title = pick.title,
                                  .source = Source::picker,
                                  .windowTitle = target.title,
                                  .screen = pick.screenIndex});
    if (!moved)
        appendLog(refusalText(MoveRefusal::alreadyAtPick,
                              {.road = "size picker", .detail = std::to_string(window), .place = pick.title}));
}

// Keeps the newest moveLimit records and drops from the old end. The limit must be at least 1,
// because the record is read back from the list after trimming; the parameter itself has been
// moved from by then.
void MosaqSnapEngine::recordMove(MoveRecord record) {
    moves_.push_back(std::move(record));
    while (moves_.size() > moveLimit)
        moves_.pop_front();
    const MoveRecord& r = moves_.back();
    const std::string source(r.source.rawValue());
    // A move without an action shows its source's name instead, so such a line can have the same
    // word on both sides of the arrow.
    const std::string first = r.action ? std::string(r.action->rawValue()) : source;
    const std::string second = r.resulting ? std::string(r.resulting->rawValue()) : source;
    appendLog(first + " \u2192 " + second + " (" + r.title + ") on " + r.app + " " + r.key.text() + " via " + source);
}

void MosaqSnapEngine::watchInterrupts() {
    // One monitor serves all running glides, so a second move during the first adds none.
    if (!interruptMonitors_.empty() || animator_->tracks().empty()) return;
    std::weak_ptr<MosaqSnapEngine> weak = weak_from_this();
    auto token = platform::EventMonitor::addGlobalMonitor(
        platform::eventMask(platform::MouseEventType::leftMouseDown) |
            platform::eventMask(platform::MouseEventType::rightMouseDown),
        [weak](platform::MouseEventType) {
            // The monitor can outlive the glides it was made for, so the tracks are checked at the
            // click. The weak pointer keeps the monitor from holding the engine alive.
            if (auto self = weak.lock(); self && !self->animator_->tracks().empty()) self->animator_->finishAll();
        });
    // Without a token the list stays empty, and the next move tries again.
    if (token) interruptMonitors_.push_back(*token);
}

void MosaqSnapEngine::removeInterruptMonitors() {
    for (auto token : interruptMonitors_)
        platform::EventMonitor::removeMonitor(token);
    // watchInterrupts takes a filled list to mean that monitors are in place, so leaving old
    // tokens here would keep it from installing new ones.
    interruptMonitors_.clear();
}

// Closes the window's open move record, then lets the frame that was read back teach limits_ and
// history_.
void MosaqSnapEngine::writeReported(const WriteReport& report) {
    const std::string number = std::to_string(report.windowID);
    if (report.refetched) appendLog(number + ": a stale element, fetched again by window ID");
    // The search runs from the newest record back. A record is open while it has neither a frame
    // nor a finish time, so a report goes to the window's latest unfinished move.
    auto open = std::find_if(moves_.rbegin(), moves_.rend(), [&](const MoveRecord& r) {
        return r.key.windowID == report.windowID && !r.got && !r.finishedAfter;
    });
    if (report.gone) {
        // Nothing was read back: neither the snap nor a size is learned.
        appendLog(number + ": the window went away during the move");
        // Setting the time alone closes the record, so no later report can be matched to it.
        if (open != moves_.rend()) open->finishedAfter = platform::Date::now().timeIntervalSince(open->started);
        return;
    }
    if (open == moves_.rend()) return;
    MoveRecord& record = *open;
    record.got = report.got;
    record.fitted = report.fitted;
    record.finishedAfter = platform::Date::now().timeIntervalSince(record.started);
    if (!report.got) return;
    const auto flip = displayFlip();
    if (!flip) return;
    const auto snap = snapScreens();
    Size bounds = report.got->size();
    // Displays may have changed since the move began, so the stored index is checked against the
    // screens of now. If it no longer fits, the size read back serves as the bounds.
    if (record.screen >= 0 && static_cast<std::size_t>(record.screen) < snap.size())
        bounds = snap[static_cast<std::size_t>(record.screen)].usableFrame().size;
    std::optional<SizeLimits> known;
    if (auto it = limits_.find(report.windowID); it != limits_.end()) known = it->second;
    if (auto learned = SizeLimits::learned(known, report.asked.size(), report.got->size(), bounds)) {
        limits_.insert_or_assign(report.windowID, *learned);
        char text[64];
        std::snprintf(text, sizeof text, "%.0f\u00d7%.0f", learned->minimum.width, learned->minimum.height);
        appendLog(number + " keeps a minimum of " + text);
    }
    // A restore may teach size limits like any other move, but apply has already forgotten the
    // last action, so there is nothing to settle.
    if (record.action == WindowAction::restore) return;
    auto last = history_.lastActions().find(report.windowID);
    // A newer action may have replaced the entry while this write was under way, so history is
    // corrected only if it still holds the rect this move asked for. If 400 points of width were
    // asked for and the window took 500, the entry then holds the 500.
    if (last != history_.lastActions().end() &&
        within(last->second.rect, flip->bottomLeft(record.asked), SnapHistory::tolerance))
        history_.settled(report.windowID, flip->bottomLeft(*report.got));
}

}  // namespace pellucor
