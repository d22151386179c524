#pragma once

// The notice that the system clock was set: a timer on the wall clock armed
// to be cancelled by any setting of it (Linux's TFD_TIMER_CANCEL_ON_SET),
// watched on a thread of its own, posts `systemClockDidChangeNotification`
// on the default notification centre from the main run loop. The simulated
// desktop and tests post the same notice themselves.

#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>

namespace pellucor::platform {

inline constexpr const char* systemClockDidChangeNotification = "NSSystemClockDidChangeNotification";

class SystemClockWatch {
  public:
    // Past any date the clock can be set to: the kernel clamps it to its own
    // largest time (in 2262).
    static constexpr std::time_t farthestExpiry = std::numeric_limits<std::time_t>::max();

    // Watches until the result goes; none when the kernel offers no such
    // timer. The timer is armed at `firstExpiry`; tests arm it in the past.
    static std::unique_ptr<SystemClockWatch> start(std::time_t firstExpiry = farthestExpiry);

    // How often the timer expired without a setting of the clock.
    std::uint64_t expiries() const;
    ~SystemClockWatch();
    SystemClockWatch(const SystemClockWatch&) = delete;
    SystemClockWatch& operator=(const SystemClockWatch&) = delete;

  private:
    struct State;
    explicit SystemClockWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pellucor::platform
