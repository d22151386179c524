/*
 * Plays an application that takes time to answer accessibility calls, or never does. A call waits
 * on the program's virtual clock when there is one and the application does not hang, otherwise on
 * real time. Both waits sleep on one condition variable, which a new behaviour, a termination and,
 * for virtual waits, a move of the clock all signal. One mutex guards the behaviour, the name, the
 * recorded writes and the pending wake times.
 */
#include "platform/desktop/running_application.h"

#include <chrono>

namespace pellucor::platform {

AccessibilityBehaviour RunningApplication::accessibilityBehaviour() const {
    std::lock_guard lock(mutex_);
    return behaviour_;
}

void RunningApplication::setAccessibilityBehaviour(AccessibilityBehaviour behaviour) {
    {
        std::lock_guard lock(mutex_);
        behaviour_ = std::move(behaviour);
    }
    changed_.notify_all();
}

// Wakes nobody, unlike the full setter, because the waits depend only on the delay and the hang.
void RunningApplication::setEnhancedUserInterface(std::optional<bool> value) {
    std::lock_guard lock(mutex_);
    behaviour_.enhancedUserInterface = value;
}

RunningApplication::Answer RunningApplication::awaitAnswer(double timeout) const {
    ++calls_;
    AccessibilityBehaviour behaviour = accessibilityBehaviour();
    if (auto* program = dynamic_cast<VirtualClock*>(&Clock::current()); program && !behaviour.hangs)
        return awaitOnClock(*program, behaviour.answerDelay, timeout);
    using Seconds = std::chrono::duration<double>;
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(timeout));
    std::unique_lock lock(mutex_);
    // Each pass reads behaviour_ afresh, so a change made during the wait counts. With a delay of
    // 0.5 and a time-out of 2, the call sleeps to 0.5 and is answered; with a delay of 3 it sleeps
    // to 2 and times out.
    while (true) {
        if (terminated_.load()) return Answer::gone;
        auto now = std::chrono::steady_clock::now();
        if (!behaviour_.hangs) {
            auto answerAt = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        Seconds(behaviour_.answerDelay));
            // An answer due after the deadline is a time-out, however late
            // this thread wakes to look.
            if (answerAt <= deadline) {
                if (answerAt <= now) return Answer::answered;
                changed_.wait_until(lock, answerAt);
                continue;
            }
        }
        if (now >= deadline) return Answer::timedOut;
        changed_.wait_until(lock, deadline);
    }
}

RunningApplication::Answer RunningApplication::awaitOnClock(VirtualClock& clock, double delay, double timeout) const {
    if (terminated_.load()) return Answer::gone;
    if (!(delay > 0)) return Answer::answered;
    const bool answers = delay <= timeout;
    // At uptime 10 with a time-out of 1, a delay of 0.3 wakes at 10.3 as answered, and a delay of
    // 3 wakes at 11 as timed out.
    const double wake = clock.uptime() + (answers ? delay : timeout);
    // Told of every move of the clock; added and removed without our lock,
    // which the clock's listeners take.
    auto listener = clock.addListener([this] {
        // Taking the lock first keeps the notice from falling between a waiter's look at the clock
        // and its going to sleep, where it would be lost.
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    const auto wakeID = clock.addWake(wake);
    {
        std::unique_lock lock(mutex_);
        // Two calls may wait for the same time, so the entry is erased by its iterator; erasing by
        // value would drop both.
        auto entry = wakes_.insert(wake);
        changed_.wait(lock, [&] { return terminated_.load() || clock.uptime() >= wake; });
        wakes_.erase(entry);
    }
    clock.removeWake(wakeID);
    clock.removeListener(listener);
    if (terminated_.load()) return Answer::gone;
    return answers ? Answer::answered : Answer::timedOut;
}

bool RunningApplication::waitsForTheClock() const {
    const double now = Clock::current().uptime();
    std::lock_guard lock(mutex_);
    // The set is sorted, so if the earliest time is still ahead, all of them are.
    return !wakes_.empty() && *wakes_.begin() > now;
}

void RunningApplication::recordWrite(AccessibilityWrite write) {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
}

std::vector<AccessibilityWrite> RunningApplication::accessibilityWrites() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void RunningApplication::clearAccessibilityWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

std::optional<std::string> RunningApplication::localizedName() const {
    std::lock_guard lock(mutex_);
    return localizedName_;
}

void RunningApplication::rename(std::string name) {
    std::lock_guard lock(mutex_);
    localizedName_ = std::move(name);
}

void RunningApplication::markTerminated() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock although it is atomic, so that a waiter which has just read false is
        // already asleep when the notice comes.
        terminated_ = true;
    }
    changed_.notify_all();
}

}  // namespace pellucor::platform
