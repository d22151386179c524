#pragma once

// A labelled serial queue: blocks run one at a time, in the order handed
// over, on a thread of the queue's own named after its label.

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/run_loop_thread.h"

#include <string>

namespace pellucor::platform {

class SerialQueue {
  public:
    // Delays on the queue run on `clock`.
    explicit SerialQueue(std::string label, Clock& clock = Clock::current());
    // Runs the blocks already handed over, then ends the thread; delayed
    // blocks not yet due are dropped.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return thread_.name(); }

    // False when the queue has no thread, so nothing will run `block`.
    bool async(Block block);
    // Runs `block` on the queue once `seconds` have passed on its clock.
    WorkItem after(double seconds, Block block);
    // False when its thread could not be started: nothing handed over runs.
    bool isRunning() const { return thread_.isRunning(); }
    // Whether the caller is running on this queue.
    bool isCurrent() const { return thread_.isCurrent(); }

  private:
    RunLoopThread thread_;
};

}  // namespace pellucor::platform
