/*
 * Turns raw mouse events into phases, buttons and modifiers, lets the gate judge them and reports
 * gestures through the deliver function. `start` builds the tap on a new thread and stores both;
 * `stop` takes them out and shuts them down. `handle` runs on that thread while the main thread
 * uses the other methods, so `lock_` guards the gate, the tap, the thread and the pending move. A
 * moved delivery announces that a position is waiting, and `takePendingMove` yields the newest
 * one.
 */
#include "app/engine/mosaq_event_tap.h"

#include <array>
#include <future>
#include <utility>

#include "platform/desktop/window_list.h"
#include "platform/foundation/clock.h"

namespace pellucor {

namespace {

using Type = platform::DesktopEvent::Type;

struct TypeRow {
    Type type;
    PointerPhase phase;
    PointerButton button;
};
constexpr std::array<TypeRow, 6> typeTable{{
    {Type::leftMouseDown, PointerPhase::down, PointerButton::left},
    {Type::leftMouseUp, PointerPhase::up, PointerButton::left},
    {Type::rightMouseDown, PointerPhase::down, PointerButton::right},
    {Type::rightMouseUp, PointerPhase::up, PointerButton::right},
    {Type::leftMouseDragged, PointerPhase::dragged, PointerButton::left},
    {Type::rightMouseDragged, PointerPhase::dragged, PointerButton::right},
}};

constexpr platform::EventMask tapMask() {
    platform::EventMask mask = 0;
    for (const auto& row : typeTable)
        mask |= platform::EventMask{1} << static_cast<unsigned>(row.type);
    return mask;
}
// The six types have the values 1, 2, 3, 4, 6 and 7, so the mask is 2 + 4 + 8 + 16 + 64 + 128 =
// 222, or 0xDE. A row added for another event type stops the build here.
static_assert(tapMask() == 0xDE);

struct FlagRow {
    unsigned flag;
    KeyModifiers modifier;
};
const std::array<FlagRow, 4> flagTable{{
    {platform::DesktopEvent::controlFlag, KeyModifiers::control},
    {platform::DesktopEvent::optionFlag, KeyModifiers::option},
    {platform::DesktopEvent::shiftFlag, KeyModifiers::shift},
    {platform::DesktopEvent::commandFlag, KeyModifiers::command},
}};

}  // namespace

KeyModifiers keyModifiers(unsigned flags) {
    KeyModifiers modifiers;
    for (const auto& row : flagTable)
        if (flags & row.flag) modifiers = modifiers | row.modifier;
    return modifiers;
}

// Reads the same table the other way, so flags turned into modifiers and back keep just these four
// bits.
unsigned modifierFlags(KeyModifiers modifiers) {
    unsigned flags = 0;
    for (const auto& row : flagTable)
        if (modifiers.contains(row.modifier)) flags |= row.flag;
    return flags;
}

std::shared_ptr<MosaqEventTap> MosaqEventTap::make(HitTest hitTest, Deliver deliver) {
    return std::shared_ptr<MosaqEventTap>(new MosaqEventTap(std::move(hitTest), std::move(deliver)));
}

MosaqEventTap::MosaqEventTap(HitTest hitTest, Deliver deliver)
    : hitTest_(std::move(hitTest)), deliver_(std::move(deliver)) {}

// The weak references have expired by now, so a callback that arrives during this `stop` lets its
// event pass.
MosaqEventTap::~MosaqEventTap() { stop(); }

bool MosaqEventTap::start() {
    if (isRunning()) return true;
    // The tap's loop runs no timers, only the events it is handed; on the real clock it cannot outlive
    // a test's virtual one.
    auto thread = std::make_shared<platform::RunLoopThread>(threadName, platform::Clock::real());
    // A thread that cannot be made is a refusal, not a wait for ever.
    if (!thread->start()) return false;
    // Carries the tap back from its own thread, where it is created; `start` blocks on the future
    // until then.
    auto made = std::make_shared<std::promise<std::shared_ptr<platform::EventTap>>>();
    auto answer = made->get_future();
    // Weak, because this object owns the tap and a strong reference in the tap's callback would
    // keep both alive for good.
    std::weak_ptr<MosaqEventTap> weakSelf = weak_from_this();
    const bool handed = thread->perform([made, weakSelf, loop = thread->runLoop()] {
        made->set_value(platform::EventTap::create(
            tapMask(),
            [weakSelf](const platform::EventTap::Input& input) {
                auto self = weakSelf.lock();
                return !self || self->handle(input);
            },
            loop));
    });
    // If the block was not handed over, nobody would fulfil the promise, so that case counts as no
    // tap without waiting.
    auto tap = handed ? answer.get() : nullptr;
    if (!tap) {
        thread->stop();
        return false;
    }
    std::lock_guard lock(lock_);
    tap_ = std::move(tap);
    thread_ = std::move(thread);
    return true;
}

// The tap and thread are moved out under the lock but shut down after it is released: a running
// callback may need `lock_` to finish, and waiting for it with the lock held would deadlock. The
// tap thread must not wait for itself either, which can come up when a callback held the last
// reference.
void MosaqEventTap::stop() {
    std::shared_ptr<platform::EventTap> tap;
    std::shared_ptr<platform::RunLoopThread> thread;
    {
        std::lock_guard lock(lock_);
        gate_.cancel();
        tap = std::exchange(tap_, nullptr);
        thread = std::exchange(thread_, nullptr);
    }
    if (tap) tap->invalidate();
    // The thread's loop ends; a callback that is still running finishes first.
    if (thread && !thread->isCurrent()) thread->stop();
}

bool MosaqEventTap::isRunning() const {
    std::lock_guard lock(lock_);
    return tap_ != nullptr;
}

void MosaqEventTap::setSettings(AnywhereSettings settings) {
    std::lock_guard lock(lock_);
    gate_.settings = settings;
}

std::optional<MosaqEventTap::PendingMove> MosaqEventTap::takePendingMove() {
    std::lock_guard lock(lock_);
    // Cleared together with the move, so the next one is announced again.
    moveQueued_ = false;
    return std::exchange(pendingMove_, std::nullopt);
}

AnywhereGate MosaqEventTap::gate() const {
    std::lock_guard lock(lock_);
    return gate_;
}

bool MosaqEventTap::handle(const platform::EventTap::Input& input) {
    if (input.notice) {
        std::shared_ptr<platform::EventTap> tap;
        {
            std::lock_guard lock(lock_);
            // Copied out so that `setEnabled` runs without the lock, even if `stop` clears `tap_`
            // meanwhile.
            tap = tap_;
        }
        if (tap) tap->setEnabled(true);
        return true;
    }
    if (!input.event) return true;
    const platform::DesktopEvent& event = *input.event;
    const TypeRow* row = nullptr;
    for (const auto& candidate : typeTable)
        if (candidate.type == event.type) row = &candidate;
    if (!row) return true;
    const KeyModifiers modifiers = keyModifiers(event.modifierFlags);
    const TopLeftPoint location = SpaceFlip(platform::WindowList::current().flipHeight()).topLeft(event.location);

    std::optional<AnywhereHit> hit;
    AnywhereGate::Outcome outcome;
    bool deliverMove = false;
    {
        std::lock_guard lock(lock_);
        // The hit test runs only if the gate asks for it, and with `lock_` held: it must not call
        // back into methods here that take the lock.
        outcome = gate_.handle(row->phase, row->button, modifiers, [&] {
            hit = hitTest_ ? hitTest_(location) : std::nullopt;
            return hit.has_value();
        });
        if (outcome.event && outcome.event->kind == AnywhereEvent::Kind::moved) {
            pendingMove_ = PendingMove{location, modifiers};
            // Three moves before the taker comes give one delivery: the first sets the mark, the
            // other two just replace `pendingMove_`.
            deliverMove = !std::exchange(moveQueued_, true);
        } else if (outcome.event && outcome.event->kind == AnywhereEvent::Kind::ended) {
            // A taker still on its way after the end finds nothing, so no late move follows the
            // gesture.
            pendingMove_.reset();
            moveQueued_ = false;
        }
    }
    // Delivered after the lock is released, so the receiver may call `takePendingMove` directly.
    if (outcome.event && deliver_) {
        switch (outcome.event->kind) {
            case AnywhereEvent::Kind::began:
                if (hit) deliver_({AnywhereDelivery::Kind::began, *outcome.event->gesture, *hit, location, modifiers});
                break;
            case AnywhereEvent::Kind::moved:
                if (deliverMove) deliver_({AnywhereDelivery::Kind::moved, {}, {}, location, modifiers});
                break;
            case AnywhereEvent::Kind::ended:
                deliver_({AnywhereDelivery::Kind::ended, {}, {}, location, modifiers});
                break;
        }
    }
    return !outcome.consumed;
}

}  // namespace pellucor
