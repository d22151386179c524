/*
 * Supplies wall time and uptime from the system or from stored values that move on request. The
 * virtual clock stores the new time first and then calls its listeners, so they see the changed
 * values. Listeners and wakes have separate mutexes.
 */
#include "platform/foundation/clock.h"

#include <time.h>

namespace pellucor::platform {
namespace {

double read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Holds a plain pointer, so an installed clock must outlive its use as the current one.
std::atomic<Clock*>& currentClock() {
    static std::atomic<Clock*> clock{&Clock::real()};
    return clock;
}

}  // namespace

Clock& Clock::real() {
    static RealClock clock;
    return clock;
}

Clock& Clock::current() { return *currentClock().load(); }

Clock& Clock::installCurrent(Clock& clock) { return *currentClock().exchange(&clock); }

Date RealClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Whole seconds first, so the offset does not eat the fraction's precision.
    return Date::fromUnixTime(static_cast<double>(ts.tv_sec)) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double RealClock::uptime() const { return read(CLOCK_MONOTONIC); }

VirtualClock::VirtualClock(Date start, double uptime)
    : wall_(start.timeIntervalSinceReferenceDate()), uptime_(uptime) {}

void VirtualClock::advance(double seconds) {
    // The negated test also turns away NaN.
    if (!(seconds > 0)) return;
    uptime_.store(uptime_.load() + seconds);
    wall_.store(wall_.load() + seconds);
    notify();
}

void VirtualClock::advanceToUptime(double uptime) {
    const double step = uptime - uptime_.load();
    if (!(step > 0)) return;
    // Land exactly on the asked value, whatever the rounding of the sum.
    uptime_.store(uptime);
    // The wall clock moves by the same step, keeping any difference made by setNow().
    wall_.store(wall_.load() + step);
    notify();
}

void VirtualClock::setNow(Date date) {
    wall_.store(date.timeIntervalSinceReferenceDate());
    notify();
}

VirtualClock::ListenerID VirtualClock::addListener(std::function<void()> listener) {
    std::lock_guard lock(listenersMutex_);
    const ListenerID id = nextID_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void VirtualClock::removeListener(ListenerID id) {
    // notify() holds this mutex while listeners run, so removal waits for a round in progress on
    // another thread.
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

VirtualClock::WakeID VirtualClock::addWake(double uptime) {
    std::lock_guard lock(wakesMutex_);
    const WakeID id = nextWake_++;
    // Keyed by id, so two waits for the same moment stay separate and removing one leaves the
    // other.
    wakes_.emplace(id, uptime);
    return id;
}

void VirtualClock::removeWake(WakeID id) {
    std::lock_guard lock(wakesMutex_);
    wakes_.erase(id);
}

std::optional<double> VirtualClock::nextWake() const {
    const double now = uptime_.load();
    std::lock_guard lock(wakesMutex_);
    // Only times strictly ahead count: at uptime 5 with wakes at 3, 5, 9 and 7, the answer is 7.
    // Wakes already reached stay listed until removed.
    std::optional<double> next;
    for (const auto& [id, at] : wakes_)
        if (at > now && (!next || at < *next)) next = at;
    return next;
}

void VirtualClock::notify() {
    // The mutex is not recursive, so a listener must not add or remove listeners, or move this
    // clock, from within its call.
    std::lock_guard lock(listenersMutex_);
    for (auto& [id, listener] : listeners_)
        listener();
}

}  // namespace pellucor::platform
