#pragma once

// The notice that the system clock was set: a timer on the wall clock armed
// to be cancelled by any setting of it (Linux's TFD_TIMER_CANCEL_ON_SET),
// watched on a thread of its own, posts `systemClockDidChangeNotification`
// on the default notification centre from the main run loop. The simulated
// desktop and tests post the same notice themselves.

#include <memory>

namespace pellucor::platform {

inline constexpr const char* systemClockDidChangeNotification = "NSSystemClockDidChangeNotification";

class SystemClockWatch {
  public:
    // Watches until the result goes; none when the kernel offers no such timer.
    static std::unique_ptr<SystemClockWatch> start();
    ~SystemClockWatch();
    SystemClockWatch(const SystemClockWatch&) = delete;
    SystemClockWatch& operator=(const SystemClockWatch&) = delete;

  private:
    struct State;
    explicit SystemClockWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pellucor::platform
