/*
 * Keeps the set of reasons to hold periodic work back and counts as active only while that set is
 * empty. `make` builds an instance and then subscribes it with `observe`; from there each
 * notification passes through `apply` to `pause` or `resume`. These change the set and run
 * handlers only when it leaves or returns to empty. Timers from `repeatingTimer` look at the same
 * set on every tick.
 */
#include "kit/dev/activity/pellucor_activity.h"

#include <cassert>

#include "kit/dev/activity/screen_lock.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

namespace {

using Pause = PellucorActivity::Pause;

// Which notification begins or ends which pause, in the order observed.
struct PauseEvent {
    const char* name;
    Pause reason;
    bool begins;
};

// The observers hold references to these entries, so both tables must stay at namespace scope,
// where they outlive every subscription.
constexpr PauseEvent workspaceEvents[] = {
    {platform::NSWorkspaceWillSleepNotification, Pause::asleep, true},
    {platform::NSWorkspaceDidWakeNotification, Pause::asleep, false},
    {platform::NSWorkspaceScreensDidSleepNotification, Pause::displaysAsleep, true},
    {platform::NSWorkspaceScreensDidWakeNotification, Pause::displaysAsleep, false},
    {platform::NSWorkspaceSessionDidResignActiveNotification, Pause::away, true},
    {platform::NSWorkspaceSessionDidBecomeActiveNotification, Pause::away, false},
};
constexpr PauseEvent distributedEvents[] = {
    {platform::kScreenIsLockedNotification, Pause::locked, true},
    {platform::kScreenIsUnlockedNotification, Pause::locked, false},
};

// The locked pointer keeps the instance alive while its handlers run, even if one of them drops
// the last other owner.
void apply(const std::weak_ptr<PellucorActivity>& weak, const PauseEvent& event) {
    auto activity = weak.lock();
    if (!activity) return;
    event.begins ? activity->pause(event.reason) : activity->resume(event.reason);
}

}  // namespace

PellucorActivity& PellucorActivity::shared() {
    static std::shared_ptr<PellucorActivity> instance =
        make(platform::NotificationCenter::workspaceCenter(), platform::distributedNotificationCenter());
    return *instance;
}

std::shared_ptr<PellucorActivity> PellucorActivity::make(platform::NotificationCenter& workspace,
                                                         platform::DistributedNotificationCenter& distributed) {
    // The constructor is private, which rules out `make_shared`. `observe` is a separate step
    // because `weak_from_this` yields nothing until a shared pointer owns the object.
    std::shared_ptr<PellucorActivity> activity(new PellucorActivity(workspace, distributed));
    activity->observe();
    return activity;
}

PellucorActivity::PellucorActivity(platform::NotificationCenter& workspace,
                                   platform::DistributedNotificationCenter& distributed)
    : workspace_(workspace), distributed_(distributed) {
    // Only the lock can be asked for; the other pauses start as not in effect.
    if (ScreenLock::isLocked()) pauses_.insert(Pause::locked);
}

PellucorActivity::~PellucorActivity() {
    // Each token goes back to the centre that issued it. The centres are held by reference, so
    // they must outlive the instance.
    for (auto token : workspaceTokens_)
        workspace_.removeObserver(token);
    for (auto token : distributedTokens_)
        distributed_.removeObserver(token);
}

void PellucorActivity::observe() {
    std::weak_ptr<PellucorActivity> weak = weak_from_this();
    for (const auto& event : workspaceEvents)
        workspaceTokens_.push_back(
            workspace_.addObserver(event.name, nullptr, [weak, &event](const auto&) { apply(weak, event); }));
    for (const auto& event : distributedEvents)
        distributedTokens_.push_back(
            distributed_.addObserver(event.name, std::nullopt, [weak, &event](const auto&) { apply(weak, event); }));
}

void PellucorActivity::pause(Pause reason) {
    // Read before the insertion: with `asleep` in effect, adding `locked` finds the set non-empty
    // and runs no handlers.
    const bool wasActive = pauses_.empty();
    pauses_.insert(reason);
    if (!wasActive) return;
    // Copies, so a handler that adds another does not disturb this walk.
    auto handlers = pauseHandlers_;
    for (const auto& handler : handlers)
        handler();
}

void PellucorActivity::resume(Pause reason) {
    // With `asleep` and `locked` in effect, lifting `asleep` stops here because `locked` remains;
    // lifting `locked` then wakes. A reason that was not in effect erases nothing and must not
    // wake an instance that is already active.
    if (pauses_.erase(reason) == 0 || !pauses_.empty()) return;
    auto handlers = wakeHandlers_;
    for (const auto& handler : handlers)
        handler();
}

// The timer holds the instance weakly, so a tick after its end does nothing. An interval of 10
// gives a tolerance of 2, while an explicit 0 is kept.
platform::Timer PellucorActivity::repeatingTimer(double interval, std::optional<double> tolerance, Handler handler) {
    std::weak_ptr<PellucorActivity> weak = weak_from_this();
    platform::RunLoop* loop = platform::RunLoop::current();
    return loop->every(interval, tolerance.value_or(0.2 * interval), [weak, handler = std::move(handler)] {
        if (auto activity = weak.lock()) activity->runUnlessPaused(handler);
    });
}

void PellucorActivity::runUnlessPaused(const Handler& handler) const {
    assert(platform::RunLoop::isMainThread());
    if (pauses_.empty()) handler();
}

std::string_view PellucorActivity::name(Pause reason) {
    switch (reason) {
        case Pause::asleep:
            return "asleep";
        case Pause::displaysAsleep:
            return "displaysAsleep";
        case Pause::away:
            return "away";
        case Pause::locked:
            return "locked";
    }
    return "";
}

}  // namespace pellucor::kit
