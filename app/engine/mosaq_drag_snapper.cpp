/*
 * Follows a window being dragged and snaps it when it is let go over a snap area. Drags come from
 * global mouse events or, as simulated ones, from the calls that begin and move a drag; both feed
 * track, which tells a move from a resize, restores the size from before a snap and shows the
 * preview. released then hands the chosen area to drop. All of them share drag_, which works in
 * bottom-left space, and start needs the object to be owned by a shared_ptr.
 */
#include "app/engine/mosaq_drag_snapper.h"

#include <array>
#include <cmath>

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/window_server_window.h"
#include "layout/snap_calculator.h"
#include "layout/snap_geometry.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/mouse.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {

using Type = platform::DesktopEvent::Type;

// Without preferences, a running application or a bundle identifier there is nothing to match, and
// the window counts as not ignored.
bool ignored(const MosaqPreferences* preferences, std::int32_t pid) {
    if (!preferences) return false;
    auto app = platform::Desktop::current().application(pid);
    if (!app || !app->bundleIdentifier()) return false;
    const auto& ids = preferences->ignoredApps();
    return std::find(ids.begin(), ids.end(), *app->bundleIdentifier()) != ids.end();
}

// Compared exactly, without slack. Dragging the right edge leaves three edges equal and dragging a
// corner leaves two, while a window moved on both axes normally keeps none.
int equalEdges(const Rect& a, const Rect& b) {
    const std::array<bool, 4> equal{a.minX() == b.minX(), a.maxX() == b.maxX(), a.minY() == b.minY(),
                                    a.maxY() == b.maxY()};
    return static_cast<int>(std::count(equal.begin(), equal.end(), true));
}

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

// Where a window `height` tall dragged to `bottom` stays, its title bar
// under the menu bar of the screen the pointer is on, as the window server
// keeps a title bar dragged by hand.
double belowMenuBar(double bottom, double height, Point pointer, const std::vector<SnapScreen>& screens) {
    // In bottom-left space the title bar is at bottom plus height. With a visible frame ending at
    // 875 and a window 400 tall, the bottom may rise to 475 at most. A pointer on no screen sets
    // no limit.
    const auto index = SnapGeometry::screenIndex(pointer, screens);
    if (!index) return bottom;
    return std::min(bottom, screens[static_cast<std::size_t>(*index)].visibleFrame.maxY() - height);
}

}  // namespace

std::shared_ptr<MosaqDragSnapper> MosaqDragSnapper::make() {
    return std::shared_ptr<MosaqDragSnapper>(new MosaqDragSnapper());
}

MosaqDragSnapper::~MosaqDragSnapper() {
    for (auto token : monitors_)
        platform::EventMonitor::removeMonitor(token);
}

void MosaqDragSnapper::start() {
    // A second start is ignored. If the monitor could not be added, monitors_ stays empty and a
    // later start tries again.
    if (!monitors_.empty()) return;
    std::weak_ptr<MosaqDragSnapper> weakSelf = weak_from_this();
    auto token =
        platform::EventMonitor::addGlobalEventMonitor(monitorMask, [weakSelf](const platform::DesktopEvent& e) {
            if (auto self = weakSelf.lock()) self->handleMouse(e.type, e.modifierFlags);
        });
    if (token) monitors_.push_back(*token);
    if (auto owner = engine.lock()) owner->updateReport();
}

void MosaqDragSnapper::stop() {
    for (auto token : monitors_)
        platform::EventMonitor::removeMonitor(token);
    monitors_.clear();
    drag_.reset();
    pressedAt_.reset();
    preview_->hide();
    if (auto owner = engine.lock()) owner->updateReport();
}

void MosaqDragSnapper::handleMouse(Type type, unsigned flags) {
    // A simulated drag is driven by its own calls; the mouse events of the same press would
    // otherwise replace or end it.
    if (drag_ && drag_->simulated) return;
    switch (type) {
        case Type::leftMouseDown:
            // The press is just remembered; which window lies under it is looked up at the first
            // drag event, so plain clicks cost no query.
            pressedAt_ = platform::Mouse::location();
            // A drag whose release was missed ends without a drop, and its
            // preview goes with it rather than showing a target for nothing.
            if (drag_) preview_->hide();
            drag_.reset();
            break;
        case Type::leftMouseDragged:
            dragged(flags);
            break;
        case Type::leftMouseUp:
            released(flags, platform::Mouse::location());
            break;
        default:
            break;
    }
}

std::optional<Rect> MosaqDragSnapper::windowFrame(std::uint32_t windowID, const SpaceFlip& flip) const {
    auto described = WindowServerWindow::describe({windowID});
    auto it = described.find(windowID);
    if (it == described.end()) return std::nullopt;
    return flip.bottomLeft(it->second.bounds);
}

void MosaqDragSnapper::dragged(unsigned flags) {
    auto owner = engine.lock();
    auto flip = MosaqSnapEngine::displayFlip();
    if (!owner || !flip) return;
    if (!drag_) {
        if (!pressedAt_) return;
        // The press is used up by the first drag event. If it finds no window of another
        // application, or an ignored one, further drag events do nothing until the next press.
        const Point press = *std::exchange(pressedAt_, std::nullopt);
        auto window = WindowServerWindow::atPoint(flip->topLeft(press));
        if (!window || !WindowServerWindow::isOtherApp(window->pid)) return;
        if (ignored(owner->preferences(), window->pid)) return;
        const Rect frame = flip->bottomLeft(window->bounds);
        // The first event records the starting frame and no more; later ones are compared with it.
        drag_ = Drag{.key = {window->pid, window->windowID},
                     .initial = frame,
                     .frame = frame,
                     .pointer = platform::Mouse::location()};
        return;
    }
    // A window the window server no longer describes is skipped for this event, and the drag stays
    // open.
    if (auto frame = windowFrame(drag_->key.windowID, *flip)) track(flags, *frame, platform::Mouse::location());
}

void MosaqDragSnapper::track(unsigned flags, Rect frame, Point pointer) {
    auto owner = engine.lock();
    if (!owner || !drag_) return;
    // Works on a copy, stored back into drag_ on the way out. A new path that returns without
    // storing it would lose the frame, the pointer and the moving state.
    Drag next = *drag_;
    next.frame = frame;
    next.pointer = pointer;
    if (!next.moving) {
        const Rect& start = next.initial;
        const bool sameSize =
            std::abs(frame.width() - start.width()) <= slack && std::abs(frame.height() - start.height()) <= slack;
        // Compares the top-left corner, as maxY is the top edge here. A resize from the
        // bottom-right corner leaves it in place, so it does not count as a move and shows no snap
        // areas.
        const bool moved =
            std::abs(frame.minX() - start.minX()) > slack || std::abs(frame.maxY() - start.maxY()) > slack;
        if (!moved) {
            drag_ = next;
            return;
        }
        // Two edges that stay put: the user is resizing by an edge or corner.
        if (!sameSize && equalEdges(frame, start) > 1) {
            // A resize ends the tracking altogether: drag_ is emptied, so the rest of this press
            // is ignored and the release drops nothing.
            owner->history().forgetLastAction(next.key.windowID);
            drag_.reset();
            return;
        }
        next.moving = true;
        // The screens are taken once, as the move is recognised, and kept for the drag;
        // screensChanged replaces them.
        next.screens = owner->snapScreens();
        // A frame returned here is the one to go back to. It is queued for the window and also
        // becomes the drag's frame, so the preview and the next simulated step reckon with the
        // restored size.
        if (auto before = owner->history().dragBegan(next.key.windowID, start, pointer, frame)) {
            unsnap(next.key, *before);
            next.frame = *before;
        }
    }
    const MosaqPreferences* preferences = owner->preferences();
    // Forgetting the area means that a release now does not snap. The drag itself goes on, so
    // letting go of the skip key brings the areas back with the next event.
    if (!preferences || preferences->skipKey().matches(flags) || !preferences->snapAreasOn()) {
        next.area.reset();
        drag_ = next;
        preview_->hide();
        return;
    }
    auto area = SnapAreas::area(next.screens, preferences->landscapeAreas(), preferences->portraitAreas(), next.area,
                                SnapMargins::standard(), pointer);
    if (!area) {
        const bool hadArea = next.area.has_value();
        next.area.reset();
        drag_ = next;
        if (hadArea) preview_->hide();
        return;
    }
    // Still over the same area: the preview is already right and the calculation is skipped.
    if (next.area && *next.area == *area) {
        drag_ = next;
        return;
    }
    // Stored before the target is calculated, so the area counts for a release even when no
    // preview rectangle comes out.
    next.area = area;
    drag_ = next;
    std::optional<SizeLimits> limits;
    if (auto it = owner->limits().find(next.key.windowID); it != owner->limits().end()) limits = it->second;
    auto result = SnapCalculator::calculate({
        .action = area->action,
        .window = next.frame,
        .screens = next.screens,
        .screenIndex = area->screenIndex,
        .limits = limits,
        .resizable = true,
        .settings = {.gap = preferences->gap(),
                     .repeatMode = preferences->repeatMode(),
                     .almostMaximizeShare = MosaqSnapEngine::almostMaximizeShare,
                     .sizeStep = MosaqSnapEngine::sizeStep},
    });
    if (!result) return preview_->hide();
    preview_->show(std::string(result->title()), preferences->showsLabel(), result->rect);
}

void MosaqDragSnapper::released(unsigned flags, Point pointer) {
    auto owner = engine.lock();
    if (owner && drag_) {
        // Once moving, the area found by the last track decides; the release point is not looked
        // at again.
        if (drag_->moving) {
            if (drag_->area) drop(*drag_);
        } else if (!drag_->simulated) {
            // A quick drag: the window may have moved only by now.
            if (auto flip = MosaqSnapEngine::displayFlip())
                if (auto frame = windowFrame(drag_->key.windowID, *flip)) track(flags, *frame, pointer);
            // track may have emptied drag_ on finding a resize, so it is checked again before use.
            if (drag_ && drag_->moving && drag_->area) drop(*drag_);
        }
    }
    clear();
}

void MosaqDragSnapper::clear() {
    drag_.reset();
    pressedAt_.reset();
    preview_->hide();
}

void MosaqDragSnapper::drop(const Drag& drag) {
    auto owner = engine.lock();
    if (!owner || !drag.area) return;
    // The drag is cleared as soon as this returns, while the window's answer may come later. The
    // action and the screen index are therefore handed to the callback instead of being read from
    // drag_ then.
    const SnapArea area = *drag.area;
    const std::string name(area.action.rawValue());
    if (!owner->isActive()) return owner->appendLog(name + ": not listening");
    auto app = platform::Desktop::current().application(drag.key.pid);
    if (!app) return;
    if (ignored(owner->preferences(), drag.key.pid)) return owner->appendLog(name + ": ignored app");
    auto connection = owner->connection(*app);
    if (!connection) return owner->appendLog(name + ": pid " + std::to_string(drag.key.pid) + " may not be moved");
    connection->readWindow(drag.key.windowID,
                           MosaqSnapEngine::droppedWindowRead(owner, area.action, connection,
                                                              MosaqSnapEngine::Source::drag, area.screenIndex));
}

void MosaqDragSnapper::unsnap(WindowKey key, Rect frame) {
    auto owner = engine.lock();
    if (!owner) return;
    auto app = platform::Desktop::current().application(key.pid);
    auto connection = app ? owner->connection(*app) : nullptr;
    auto flip = MosaqSnapEngine::displayFlip();
    if (!connection || !flip) return;
    const TopLeftRect topLeft = flip->topLeft(frame);
    // Position and size go in one write, straight to the connection without a glide, because the
    // window is under the pointer at this moment.
    connection->enqueue(key.windowID, {.position = topLeft.origin(), .size = topLeft.size()});
    owner->appendLog("unsnap " + key.text() + " to its size from before, " + whole(frame.width()) + "\u00d7" +
                     whole(frame.height()));
}

void MosaqDragSnapper::beginSimulatedDrag(WindowKey key, TopLeftRect topLeftFrame, TopLeftPoint topLeftPointer) {
    auto flip = MosaqSnapEngine::displayFlip();
    // Without a flip no drag is opened, and the later calls to move it return nothing.
    if (!flip) return;
    // Drops a press waiting from the ordinary mouse path, so it cannot start a second drag once
    // this one is over.
    pressedAt_.reset();
    preview_->hide();
    const Rect frame = flip->bottomLeft(topLeftFrame);
    drag_ = Drag{
        .key = key, .initial = frame, .frame = frame, .pointer = flip->bottomLeft(topLeftPointer), .simulated = true};
}

std::optional<TopLeftRect> MosaqDragSnapper::moveSimulatedDrag(unsigned flags, TopLeftPoint topLeftPointer) {
    auto owner = engine.lock();
    auto flip = MosaqSnapEngine::displayFlip();
    if (!owner || !drag_ || !drag_->simulated || !flip) return std::nullopt;
    auto app = platform::Desktop::current().application(drag_->key.pid);
    auto connection = app ? owner->connection(*app) : nullptr;
    if (!connection) return std::nullopt;
    const Point pointer = flip->bottomLeft(topLeftPointer);
    // heldDown is how far the menu bar kept the window below the pointer's wish. With a limit of
    // 475 and the bottom at 470, moving up 20 wants 490, gives 475 and holds 15. Moving down 10
    // then wants 480 and still gives 475, holding 5, so the window leaves the menu bar only when
    // the pointer is back where it held it.
    const double wanted = std::round(pointer.y + drag_->frame.minY() + drag_->heldDown - drag_->pointer.y);
    const Point origin{std::round(pointer.x + drag_->frame.minX() - drag_->pointer.x),
                       belowMenuBar(wanted, drag_->frame.height(), pointer,
                                    drag_->screens.empty() ? owner->snapScreens() : drag_->screens)};
    drag_->heldDown = wanted - origin.y;
    const Rect frame{origin, drag_->frame.size};
    // Queued before track, whose unsnap may queue an older size and place that has to come after
    // this position.
    connection->enqueue(drag_->key.windowID, {.position = flip->topLeft(frame).origin()});
    // The next step is measured from this pointer, so it is replaced only after the new origin has
    // been worked out.
    drag_->pointer = pointer;
    track(flags, frame, pointer);
    if (!drag_) return std::nullopt;
    return flip->topLeft(drag_->frame);
}

// The stored area refers to the old list of screens by index, so it is dropped before tracking
// again at the same spot. That also keeps the same-area shortcut from leaving the preview hidden.
void MosaqDragSnapper::screensChanged(const std::vector<SnapScreen>& screens) {
    if (!drag_ || !drag_->moving) return;
    drag_->screens = screens;
    drag_->area.reset();
    preview_->hide();
    track(platform::Mouse::modifierFlags(), drag_->frame, drag_->pointer);
}

void MosaqDragSnapper::cancelSimulatedDrag() {
    // Leaves a drag made by hand alone. Nothing is dropped, and the window stays where the last
    // write put it.
    if (!drag_ || !drag_->simulated) return;
    drag_.reset();
    preview_->hide();
}

}  // namespace pellucor
