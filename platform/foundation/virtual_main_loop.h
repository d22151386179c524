#pragma once

// The main run loop on a virtual clock, for tests and simulations. While an
// instance lives, `RunLoop::main()`, `Clock::current()` and `Date::now()` are
// virtual; the destructor puts the previous main loop back.
//
//     VirtualMainLoop loop;                  // time stands still at `start`
//     RunLoop::main().after(0.4, [&] { … });
//     loop.advance(0.3);                     // nothing yet
//     loop.advance(0.1);                     // runs now, at 0.4 s

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pellucor::platform {

class VirtualMainLoop {
  public:
    // Uptime starts at 0; the wall clock at `start`.
    explicit VirtualMainLoop(Date start = Date(0));
    ~VirtualMainLoop();
    VirtualMainLoop(const VirtualMainLoop&) = delete;
    VirtualMainLoop& operator=(const VirtualMainLoop&) = delete;

    VirtualClock& clock() { return *clock_; }
    RunLoop& loop() { return *loop_; }
    // Seconds of virtual time since this loop was made.
    double elapsed() const { return clock_->uptime(); }

    // Runs whatever is due now, including what that hands over for now.
    size_t drain();
    // Moves time forward, stopping at every due time on the way (and at
    // every time another thread waits for) and running what is due there,
    // so everything runs in time order and at its own time (a repeating
    // timer fires at each of its periods).
    void advance(double seconds);
    void advanceTo(Date date);
    // Runs after the work of every stop of `advance` (and of its end), so
    // that threads doing work for the program catch up before time moves
    // on; none by default.
    void setSettle(std::function<void()> settle) { settle_ = std::move(settle); }

    // Runs work that other threads or processes hand to the main loop until
    // `done()` holds, giving up after `timeout` of real time. Virtual time
    // does not move.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  private:
    void advanceToUptime(double target);
    void stopped();

    std::unique_ptr<VirtualClock> clock_;
    std::shared_ptr<RunLoop> loop_;
    std::shared_ptr<RunLoop> previous_;
    std::function<void()> settle_;
};

}  // namespace pellucor::platform
