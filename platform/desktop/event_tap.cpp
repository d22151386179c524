/*
 * Passes an event through a front-to-back chain of callbacks, each run on its own run loop, until
 * one swallows it or the chain ends. The registry holds taps weakly, so whoever keeps the pointer
 * from create decides how long a tap lives. Delivery works on a snapshot of the live taps and
 * disables one that gives no answer. The registry's lock guards the list and each tap's lock its
 * two flags; neither is held while a callback runs.
 */
#include "platform/desktop/event_tap.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

namespace pellucor::platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<EventTap>> taps;  // front first
};

// Never destroyed, so taps released at exit still find it.
Registry& registry() {
    static auto* shared = new Registry();
    return *shared;
}

std::atomic<bool> creationAllowed{true};

std::vector<std::shared_ptr<EventTap>> liveTaps() {
    std::lock_guard lock(registry().mutex);
    auto& taps = registry().taps;
    std::erase_if(taps, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<EventTap>> live;
    // The shared pointers keep these taps alive after the registry's lock is dropped. An
    // invalidated tap may stay listed, but is left out here.
    for (const auto& weak : taps)
        if (auto tap = weak.lock(); tap && tap->isValid()) live.push_back(tap);
    return live;
}

// The answer travels back from the tap's loop; the poster may have given up.
struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<bool> passes;
};

}  // namespace

EventTap::EventTap(EventMask mask, Callback callback, std::weak_ptr<RunLoop> loop)
    : mask_(mask), callback_(std::move(callback)), loop_(std::move(loop)) {}

std::shared_ptr<EventTap> EventTap::create(EventMask mask, Callback callback, const std::shared_ptr<RunLoop>& loop) {
    if (!creationAllowed || mask == 0 || !callback || !loop) return nullptr;
    auto tap = std::make_shared<EventTap>(mask, std::move(callback), loop);
    std::lock_guard lock(registry().mutex);
    // The newest tap goes in front, so it sees an event before the older ones.
    registry().taps.insert(registry().taps.begin(), tap);
    return tap;
}

void EventTap::setCreationAllowed(bool allowed) { creationAllowed = allowed; }

void EventTap::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Once invalidated, a tap cannot be enabled again.
    enabled_ = enabled && valid_;
}

bool EventTap::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void EventTap::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
    enabled_ = false;
}

bool EventTap::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

std::optional<bool> EventTap::callOnLoop(const Input& input) {
    auto loop = loop_.lock();
    if (!loop) return std::nullopt;
    // Waiting here for a queued task would block the very thread that has to run it, so the
    // callback is called directly, with no time limit.
    if (RunLoop::current() == loop.get()) return callback_(input);
    // Shared with the task, so that an answer that comes after the wait gave up still has
    // somewhere to go.
    auto answer = std::make_shared<Answer>();
    loop->async([answer, callback = callback_, input] {
        const bool passes = callback(input);
        std::lock_guard lock(answer->mutex);
        answer->passes = passes;
        answer->ready.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The predicate covers spurious wakeups and an answer given before the wait began. On a
    // timeout, passes is still empty.
    answer->ready.wait_for(lock, std::chrono::duration<double>(answerTimeout),
                           [&] { return answer->passes.has_value(); });
    return answer->passes;
}

void EventTap::disableAll(Notice notice) {
    for (const auto& tap : liveTaps()) {
        // Disabled before the notice goes out, so that a callback that enables its tap again on
        // hearing it has the last word.
        tap->setEnabled(false);
        tap->callOnLoop({std::nullopt, notice});
    }
}

std::size_t EventTap::installedTaps() { return liveTaps().size(); }

bool EventTap::deliver(const DesktopEvent& event) {
    const EventMask bit = EventMask{1} << static_cast<unsigned>(event.type);
    for (const auto& tap : liveTaps()) {
        if (!(tap->mask_ & bit) || !tap->isEnabled()) continue;
        const auto passes = tap->callOnLoop({event, std::nullopt});
        // Empty means no answer in time or a loop that is gone. Unlike a false answer, it lets the
        // event go on to the next tap.
        if (!passes) {
            // Too slow: the system takes the tap out of the way and says so.
            tap->setEnabled(false);
            tap->callOnLoop({std::nullopt, Notice::disabledByTimeout});
            continue;
        }
        if (!*passes) return false;
    }
    return true;
}

void EventTap::reset() {
    std::lock_guard lock(registry().mutex);
    registry().taps.clear();
    creationAllowed = true;
}

}  // namespace pellucor::platform
