/*
 * Turns the event tap's deliveries into one gesture at a time, held in gesture_. A press starts
 * the gesture and asks the application's connection for a snapshot of the window; the answer comes
 * later, so moves and a release that arrive before it are stored and replayed by gestureRead. From
 * then on a move is passed to the drag snapper, while a resize is written straight to the
 * connection. A token ties each answer to the press that asked for it.
 */
#include "app/engine/mosaq_anywhere.h"

#include "app/core/mosaq_preferences.h"
#include "app/engine/mosaq_snap_engine.h"
#include "app/engine/window_server_window.h"
#include "layout/snap_geometry.h"
#include "layout/window_rules.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

namespace {

// A weak slot, so it does not keep the instance alive. Callbacks look the instance up here when
// they run on the main loop, and do nothing once it is gone.
std::weak_ptr<MosaqAnywhere>& currentSlot() {
    static auto* slot = new std::weak_ptr<MosaqAnywhere>();
    return *slot;
}

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }
std::string kindName(AnywhereKind kind) { return std::string(rawValue(kind)); }

// The corner a resize keeps, across the window from the one dragged.
ResizeCorner opposite(ResizeCorner corner) {
    // Indexed by the enumerator's value, so the order here must follow the enum's declaration;
    // otherwise a resize would pin the wrong corner.
    static constexpr ResizeCorner across[] = {ResizeCorner::bottomRight, ResizeCorner::bottomLeft,
                                              ResizeCorner::topRight, ResizeCorner::topLeft};
    return across[static_cast<std::size_t>(corner)];
}

// The bottom of the menu bar over the display holding most of `frame`.
std::optional<double> menuBarBottom(MosaqSnapEngine& owner, const TopLeftRect& frame) {
    // Screens are measured from the bottom left, so the frame is flipped to find its screen and
    // the visible frame is flipped back. On a single display 900 tall whose visible frame ends at
    // 875, the result is 25. With no flip or no screens there is no limit.
    const auto flip = MosaqSnapEngine::displayFlip();
    const std::vector<SnapScreen> screens = owner.snapScreens();
    if (!flip || screens.empty()) return std::nullopt;
    const auto index = static_cast<std::size_t>(SnapGeometry::screenIndex(flip->bottomLeft(frame), screens));
    return flip->topLeft(screens[index].visibleFrame).minY();
}

}  // namespace

IgnoredApps& IgnoredApps::shared() {
    // Never destroyed: a tap thread may still ask it while the process exits.
    static auto* instance = new IgnoredApps();
    return *instance;
}

void IgnoredApps::replace(const std::vector<std::string>& ids) {
    // The list is swapped whole under the lock, so a hit test on the tap thread sees the old list
    // or the new one, not a mixture.
    std::lock_guard lock(lock_);
    ids_ = {ids.begin(), ids.end()};
}

bool IgnoredApps::contains(const std::string& id) const {
    std::lock_guard lock(lock_);
    return ids_.contains(id);
}

std::shared_ptr<MosaqAnywhere> MosaqAnywhere::make() {
    auto made = std::shared_ptr<MosaqAnywhere>(new MosaqAnywhere());
    currentSlot() = made;
    return made;
}

std::shared_ptr<MosaqAnywhere> MosaqAnywhere::current() { return currentSlot().lock(); }

MosaqAnywhere::~MosaqAnywhere() {
    if (tap_) tap_->stop();
}

MosaqEventTap& MosaqAnywhere::tap() {
    if (!tap_) {
        tap_ = MosaqEventTap::make(&MosaqAnywhere::hitTest, [](const AnywhereDelivery& delivery) {
            // Hops from the tap to the main loop, where gesture_ may be touched; the delivery is
            // captured by value because it outlives the call.
            platform::RunLoop::main().async([delivery] {
                if (auto instance = MosaqAnywhere::current()) instance->handle(delivery);
            });
        });
    }
    return *tap_;
}

void MosaqAnywhere::apply(bool isOn, KeyModifiers modifiers, bool active,
                          const std::vector<std::string>& ignoredBundleIDs) {
    // The list and the settings are handed over before the tap starts, so its first press is
    // already judged by them. Turning the feature off, or being inactive, also drops the gesture
    // under way, since no release would be delivered for it.
    IgnoredApps::shared().replace(ignoredBundleIDs);
    tap().setSettings({isOn, modifiers});
    if (isOn && active) {
        tap().start();
        return;
    }
    tap().stop();
    cancelGesture();
}

std::optional<AnywhereHit> MosaqAnywhere::hitTest(TopLeftPoint point) {
    auto window = WindowServerWindow::atPoint(point);
    if (!window || !WindowServerWindow::isOtherApp(window->pid)) return std::nullopt;
    auto app = platform::Desktop::current().application(window->pid);
    // An application without a bundle identifier cannot be on the list and counts as a hit.
    if (app && app->bundleIdentifier() && IgnoredApps::shared().contains(*app->bundleIdentifier())) return std::nullopt;
    return AnywhereHit{{window->pid, window->windowID}, window->bounds};
}

void MosaqAnywhere::cancelGesture() {
    // A move also has a simulated drag open in the drag snapper, which must go too or it would
    // keep ignoring the mouse. Positions already written stay.
    if (gesture_ && gesture_->kind == AnywhereKind::move)
        if (auto owner = engine.lock()) owner->drags().cancelSimulatedDrag();
    gesture_.reset();
}

void MosaqAnywhere::displaysChanged() {
    auto owner = engine.lock();
    if (!gesture_ || !owner) return;
    owner->appendLog("anywhere: the displays changed; the " + kindName(gesture_->kind) + " of " +
                     gesture_->hit.key.text() + " ends");
    // Once the frame is known the resize may have changed the window, so its last action is
    // forgotten just as on a normal release. This has to come before cancelGesture clears the key.
    if (gesture_->kind == AnywhereKind::resize && gesture_->frame)
        owner->history().forgetLastAction(gesture_->hit.key.windowID);
    cancelGesture();
}

void MosaqAnywhere::handle(const AnywhereDelivery& delivery) {
    auto owner = engine.lock();
    switch (delivery.kind) {
        case AnywhereDelivery::Kind::began: {
            if (!owner) return;
            cancelGesture();
            // A window still gliding would get the animator's steps in between the gesture's own
            // writes, so every glide is brought to its end first.
            if (!owner->animator().tracks().empty()) owner->animator().finishAll();
            gesture_ = Gesture{.kind = delivery.gesture,
                               .hit = delivery.hit,
                               .start = delivery.pointer,
                               .last = delivery.pointer,
                               .token = nextToken_++};
            owner->appendLog("anywhere: " + kindName(delivery.gesture) + " " + delivery.hit.key.text() + " from " +
                             whole(delivery.pointer.x) + "," + whole(delivery.pointer.y));
            auto app = platform::Desktop::current().application(delivery.hit.key.pid);
            auto connection = app ? owner->connection(*app) : nullptr;
            if (!connection) {
                // The refused gesture is kept, so that its moves are swallowed and its release
                // still ends it.
                gesture_->refused = true;
                return;
            }
            const std::uint64_t token = gesture_->token;
            connection->readWindow(delivery.hit.key.windowID, [token](std::optional<WindowSnapshot> snapshot) {
                platform::RunLoop::main().async([token, snapshot] {
                    if (auto instance = MosaqAnywhere::current()) instance->gestureRead(token, snapshot);
                });
            });
            return;
        }
        case AnywhereDelivery::Kind::moved: {
            // The tap's pending move, when there is one, is newer than the pointer this delivery
            // was made with and takes its place.
            auto latest = tap_ ? tap_->takePendingMove() : std::nullopt;
            const auto move = latest.value_or(MosaqEventTap::PendingMove{delivery.pointer, delivery.modifiers});
            return gestureMoved(move.modifiers, move.pointer);
        }
        case AnywhereDelivery::Kind::ended:
            if (!gesture_) return;
            // The snapshot is still on its way: the release is kept for gestureRead, which ends
            // the gesture after replaying the movement.
            if (!gesture_->frame && !gesture_->refused) {
                gesture_->ended = MosaqEventTap::PendingMove{delivery.pointer, delivery.modifiers};
                return;
            }
            return gestureEnded(delivery.modifiers, delivery.pointer);
    }
}

void MosaqAnywhere::gestureRead(std::uint64_t token, const std::optional<WindowSnapshot>& snapshot) {
    auto owner = engine.lock();
    // An answer to an earlier press is dropped: if the press with token 1 was followed by one with
    // token 2, the answer carrying 1 must not set the frame of the second.
    if (!gesture_ || gesture_->token != token || !owner) return;
    const bool refused = !snapshot || !snapshot->frame ||
                         WindowRules::refusal({.role = snapshot->role,
                                               .subrole = snapshot->subrole,
                                               .positionSettable = snapshot->positionSettable,
                                               .sizeSettable = snapshot->sizeSettable,
                                               .isMinimized = snapshot->isMinimized,
                                               .isFullScreen = snapshot->isFullScreen})
                             .has_value() ||
                         // A size it will not take would only move it.
                         (gesture_->kind == AnywhereKind::resize && !snapshot->sizeSettable);
    if (refused) {
        gesture_->refused = true;
        owner->appendLog("anywhere: " + gesture_->hit.key.text() + " is a window that stays where it is");
        if (auto ended = gesture_->ended) gestureEnded(ended->modifiers, ended->pointer);
        return;
    }
    // A frame that is set marks the answer as received; from here on gestureMoved writes and a
    // release ends the gesture at once.
    gesture_->frame = *snapshot->frame;
    // Applies to resizes. With the menu bar's bottom at 25, a window from 100 to 500 whose top is
    // dragged to 10 becomes 25 to 500, so 475 tall. A window that began above the limit is not
    // held by it.
    gesture_->ceiling = menuBarBottom(*owner, *gesture_->frame);
    gesture_->corner = AnywhereGeometry::corner(gesture_->start.raw(), gesture_->frame->raw());
    if (gesture_->kind == AnywhereKind::move)
        owner->drags().beginSimulatedDrag(gesture_->hit.key, *gesture_->frame, gesture_->start);
    // The pointer moved while the snapshot was being read. last is put back to start first, since
    // gestureMoved ignores a pointer equal to last; from 100,100 to 140,130 the replay then
    // applies the whole 40,30.
    if (gesture_->last != gesture_->start) {
        const TopLeftPoint last = std::exchange(gesture_->last, gesture_->start);
        gestureMoved(gesture_->ended ? gesture_->ended->modifiers : KeyModifiers{}, last);
    }
    if (gesture_ && gesture_->ended) {
        // Copied out because gestureEnded clears gesture_, and the stored release with it.
        const auto ended = *gesture_->ended;
        gestureEnded(ended.modifiers, ended.pointer);
    }
}

// The snapper compares these flags with its skip key. Passing the chosen modifiers along would
// switch snapping off for the whole gesture if the skip key were one of them; with Control and
// Option chosen and Shift held as well, Shift alone is passed.
unsigned MosaqAnywhere::extraFlags(const MosaqSnapEngine& owner, KeyModifiers held) const {
    const KeyModifiers chosen =
        owner.preferences() ? owner.preferences()->anywhere().modifiers : AnywhereSettings::standardModifiers();
    return modifierFlags(held - chosen);
}

// A resize is computed from the frame and pointer at the press, not from the previous step, so
// rounding or a size the application refused does not add up over the gesture.
void MosaqAnywhere::gestureMoved(KeyModifiers modifiers, TopLeftPoint pointer) {
    auto owner = engine.lock();
    if (!gesture_ || !owner || pointer == gesture_->last) return;
    // Recorded even before the frame is known, which is how gestureRead learns of movement it has
    // to replay.
    gesture_->last = pointer;
    if (!gesture_->frame || gesture_->refused) return;
    if (gesture_->kind == AnywhereKind::move) {
        owner->drags().moveSimulatedDrag(extraFlags(*owner, modifiers), pointer);
        return;
    }
    // The corner's arithmetic is the same in either space.
    TopLeftRect frame(AnywhereGeometry::resized(gesture_->corner, gesture_->frame->raw(),
                                                {pointer.x - gesture_->start.x, pointer.y - gesture_->start.y}));
    // A top corner stops at the menu bar, the bottom edge where it is.
    if (const auto top = gesture_->ceiling; top && frame.minY() < *top && gesture_->frame->minY() >= *top)
        frame = TopLeftRect(frame.minX(), *top, frame.width(), frame.maxY() - *top);
    auto app = platform::Desktop::current().application(gesture_->hit.key.pid);
    auto connection = app ? owner->connection(*app) : nullptr;
    // The application may take another size (a minimum, whole steps): the
    // connection places the window from the size it took.
    if (connection)
        connection->enqueue(
            gesture_->hit.key.windowID,
            {.position = frame.origin(), .size = frame.size(), .keptCorner = opposite(gesture_->corner)});
}

void MosaqAnywhere::gestureEnded(KeyModifiers modifiers, TopLeftPoint pointer) {
    auto owner = engine.lock();
    if (!gesture_ || !owner) return;
    // Applies the release point first, in case no move was delivered for it. The gesture is then
    // checked again before it is used.
    gestureMoved(modifiers, pointer);
    if (!gesture_) return;
    const Gesture gesture = *gesture_;
    if (!gesture.refused) {
        if (gesture.kind == AnywhereKind::resize) {
            owner->history().forgetLastAction(gesture.hit.key.windowID);
        } else if (const auto& drag = owner->drags().drag(); drag && drag->simulated) {
            // The drag's own pointer is used because it is already in bottom-left space, while the
            // one passed in is top-left. Checking simulated keeps a drag made by hand from being
            // released here.
            const Point last = drag->pointer;
            owner->drags().released(extraFlags(*owner, modifiers), last);
        }
    }
    owner->appendLog("anywhere: " + kindName(gesture.kind) + " " + gesture.hit.key.text() + " let go at " +
                     whole(pointer.x) + "," + whole(pointer.y));
    gesture_.reset();
}

}  // namespace pellucor
