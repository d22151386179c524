#pragma once

// Termination signals read on a labelled serial queue.
//
// On Linux an ignored signal is thrown away before anything can read it, so
// the signals are blocked in every thread instead (which is why
// `prepareSignalsAtStart` must run first in main, before any thread exists:
// threads inherit the mask) and read from a signalfd on the queue's thread.

#include <signal.h>

#include <functional>
#include <memory>
#include <string>

namespace pellucor::platform {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and every thread it
// starts afterwards, and makes SIGPIPE harmless (ignored).
void prepareSignalsAtStart();

// The set `prepareSignalsAtStart` blocks.
sigset_t terminationSignals();

// A thread of its own, named by its label, that runs signal handlers and
// handed-over blocks one at a time, in order.
class SignalQueue {
  public:
    using Handler = std::function<void(int signal)>;

    explicit SignalQueue(std::string label);
    ~SignalQueue();  // stops the thread; blocks not yet run are dropped
    SignalQueue(const SignalQueue&) = delete;
    SignalQueue& operator=(const SignalQueue&) = delete;

    const std::string& label() const;

    // Runs `handler` on the queue each time `signal` arrives. The signal is
    // blocked in the calling thread; it must already be blocked in every
    // other thread. False when the signalfd cannot be made.
    bool watch(int signal, Handler handler);

    void async(std::function<void()> block);
    bool isCurrent() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pellucor::platform
