#pragma once

// A named thread that runs a run loop of its own, for work that must stay on
// one thread (an accessibility connection, an event tap). Blocks run in the
// order they were handed over; once the loop has stopped, blocks handed over
// are dropped and never run.

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pellucor::platform {

class RunLoopThread {
  public:
    // Timers on the thread's loop run on `clock`.
    explicit RunLoopThread(std::string name, Clock& clock = Clock::current());
    ~RunLoopThread();  // stop()
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    const std::string& name() const { return name_; }

    // Starts the thread and returns once its loop is running. A thread starts
    // once: false when it was started before or could not be made.
    bool start();
    // Hands a block to the loop; false (and the block dropped) when the loop
    // is not running, so callers waiting on it can give up.
    bool perform(Block block);
    // Makes the loop look at its work again.
    void wake();
    // Ends the loop after the block it is running; blocks not yet run are
    // dropped. Waits for the thread to end unless called from it.
    void stop();
    // Runs the blocks already handed over, then stops as `stop` does.
    void finish();

    bool isRunning() const;
    bool isCurrent() const;
    // The running loop (for timers and work items), or null.
    std::shared_ptr<RunLoop> runLoop() const;

  private:
    void join();

    const std::string name_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::shared_ptr<RunLoop> loop_;  // set while the loop accepts work
    std::mutex joinMutex_;
    std::thread thread_;
    std::atomic<std::thread::id> threadID_{};
    bool started_ = false;
};

}  // namespace pellucor::platform
