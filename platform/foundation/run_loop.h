#pragma once

// Run loops: a FIFO of blocks plus timers, run on one thread and timed by a
// `Clock`. The main run loop serves the whole user interface; threads with a
// loop of their own (run_loop_thread.h) and serial queues (serial_queue.h)
// use the same class.
//
// Blocks and timers can be handed to a loop from any thread; they always run
// on the thread that runs the loop, never inline in the caller.

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pellucor::platform {

using Block = std::function<void()>;

namespace detail {
struct RunLoopCore;
struct TimerState;

// What a work item and a timer handle share: the scheduled state, and the
// loop it is scheduled on (held weakly, so a handle may outlive its loop).
class ScheduledHandle {
  protected:
    ScheduledHandle() = default;
    ScheduledHandle(std::shared_ptr<TimerState> state, std::weak_ptr<RunLoopCore> core);
    // Takes it off the loop, if still scheduled, and marks it cancelled.
    void unschedule();
    bool isScheduled() const;
    bool wasCancelled() const;

    std::shared_ptr<TimerState> state_;
    std::weak_ptr<RunLoopCore> core_;
};

}  // namespace detail

// A block scheduled for later. Dropping the handle does not cancel it.
class WorkItem : private detail::ScheduledHandle {
  public:
    WorkItem() = default;
    // The block will not run (no effect once it has run).
    void cancel() { unschedule(); }
    bool isCancelled() const { return wasCancelled(); }
    // Scheduled and neither run nor cancelled.
    bool isPending() const { return isScheduled(); }

  private:
    friend class RunLoop;
    using ScheduledHandle::ScheduledHandle;
};

// A timer scheduled on a loop. The loop keeps it until it is invalidated (or,
// for a one-shot timer, until it fires); dropping the handle does not stop it.
class Timer : private detail::ScheduledHandle {
  public:
    Timer() = default;
    void invalidate() { unschedule(); }
    // Still scheduled: not invalidated and, for a one-shot, not yet fired.
    bool isValid() const { return isScheduled(); }
    // 0 for a one-shot timer.
    double interval() const;
    // How late the timer may fire; the loop fires at the due time, the
    // tolerance is kept so callers and tests can read it.
    double tolerance() const;
    // Next fire, on the loop's clock; the distant future once it stopped.
    Date fireDate() const;
    // Moves the next fire; a one-shot that has fired or a stopped timer stays
    // stopped.
    void setFireDate(Date date);

  private:
    friend class RunLoop;
    using ScheduledHandle::ScheduledHandle;
};

class RunLoop {
  public:
    explicit RunLoop(Clock& clock = Clock::real());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main run loop: the real clock's, unless a test installed another
    // (see VirtualMainLoop).
    static RunLoop& main();
    // Installs `loop` as the main run loop (and its clock as
    // `Clock::current()`); gives back the previous one.
    static std::shared_ptr<RunLoop> exchangeMain(std::shared_ptr<RunLoop> loop);
    // The loop running on this thread; on the process's first thread, the
    // main loop even while it is not running.
    static RunLoop* current();
    // Whether the caller is the process's first thread.
    static bool isMainThread();

    Clock& clock() const;

    // Runs `block` on the loop's next pass, after the blocks already handed
    // over. Blocks handed over while a pass runs wait for the next pass.
    void async(Block block);
    // Runs `block` once `seconds` have passed on the loop's clock.
    WorkItem after(double seconds, Block block);
    // Fires every `interval` seconds, the first time one interval from now.
    // Later fires keep the period (they do not drift with late runs); fires
    // missed while the loop was busy are skipped. An interval ≤ 0 becomes
    // 0.1 ms.
    Timer every(double interval, double tolerance, Block tick);
    // Fires once at `date` on the loop's clock (at once if it lies in the past).
    Timer at(Date date, double tolerance, Block fire);

    // Interrupts a wait so the loop looks at its work again.
    void wake();

    // Runs until `stop()`.
    void run();
    // Runs until `done()` is true (checked after every pass) or until
    // `timeout` of real time passed without it; returns `done()`. Meant for
    // work that arrives from other threads or processes.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Makes the running `run()` return after the block it is running.
    void stop();
    bool isRunning() const;

    // One pass without waiting: the blocks handed over so far, then the timers
    // due now in due order. Returns how many ran.
    size_t runPass();
    // Passes until nothing is left that is due now.
    size_t drain();
    // Uptime of the earliest scheduled timer or work item.
    std::optional<double> nextDueUptime() const;

  private:
    std::shared_ptr<detail::RunLoopCore> core_;
};

}  // namespace pellucor::platform
