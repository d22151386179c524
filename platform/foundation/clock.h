#pragma once

// Where time comes from. The run loops, their timers and `Date::now()` read a
// clock; the real one follows the system, the virtual one moves only when a
// test (or a simulation) advances it.

#include "platform/foundation/date.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace pellucor::platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // Wall-clock time.
    virtual Date now() const = 0;
    // Monotonic seconds since an arbitrary start; run-loop deadlines use it,
    // so a change of the wall clock does not move them.
    virtual double uptime() const = 0;
    virtual bool isVirtual() const { return false; }

    static Clock& real();
    // The clock of the main run loop (the real one unless a virtual main loop
    // is installed).
    static Clock& current();
    // Installs the clock that `current()` gives; returns the previous one.
    static Clock& installCurrent(Clock& clock);
};

class RealClock final : public Clock {
  public:
    Date now() const override;
    double uptime() const override;
};

class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(Date start = Date(0), double uptime = 0);

    Date now() const override { return Date(wall_.load()); }
    double uptime() const override { return uptime_.load(); }
    bool isVirtual() const override { return true; }

    // Moves both the wall clock and the uptime; negative steps are ignored.
    void advance(double seconds);
    // Moves time forward to the given uptime (no-op when it lies in the past).
    void advanceToUptime(double uptime);
    // Sets the wall clock alone, as when the user changes the system time.
    void setNow(Date date);

    // Called after every change of time, on the thread that made it. Run loops
    // waiting on this clock use it to wake up.
    using ListenerID = uint64_t;
    ListenerID addListener(std::function<void()> listener);
    // Once this returns, the listener is not running and will not run again.
    void removeListener(ListenerID id);

    // Times that other threads wait for (a simulated application taking its
    // time to answer). Whoever advances the clock stops at each of them, so
    // that the waiting work goes on at its own time.
    using WakeID = uint64_t;
    WakeID addWake(double uptime);
    void removeWake(WakeID id);
    // The earliest wake still ahead of the clock.
    std::optional<double> nextWake() const;

  private:
    void notify();

    std::atomic<double> wall_;
    std::atomic<double> uptime_;
    std::mutex listenersMutex_;
    std::vector<std::pair<ListenerID, std::function<void()>>> listeners_;
    ListenerID nextID_ = 1;
    mutable std::mutex wakesMutex_;
    std::map<WakeID, double> wakes_;
    WakeID nextWake_ = 1;
};

}  // namespace pellucor::platform
