#pragma once

// Termination signals handled on a serial queue.
//
// On Linux an ignored signal is thrown away before anything can read it, so
// the platform's "ignore the signal, then watch it with a source" becomes
// "block it in every thread, then read it": `prepareSignalsAtStart` must run
// first in main, before any thread exists (threads inherit the mask), and one
// reader thread takes the signals from a signalfd and hands each to the
// queues of the sources that watch it.

#include <signal.h>

#include <functional>
#include <memory>

#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and every thread it
// starts afterwards, and makes SIGPIPE harmless (ignored).
void prepareSignalsAtStart();

// The set `prepareSignalsAtStart` blocks.
sigset_t terminationSignals();

// For a program that runs commands as a shell runs a job and passes the
// job-control signals on: blocks SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT
// and SIGCHLD as `prepareSignalsAtStart` blocks its own (first in main,
// before any thread), so each is read by a source; a stop signal then stops
// nothing until its handler says so, and SIGCONT still continues the process.
void prepareJobControlAtStart();

// While one lives, the calling thread leaves unblocked the termination
// signals that no source watches, so they end the process as they would
// without `prepareSignalsAtStart`: for a wait on another process, which must
// not outlast a request to end. Signals a source watches stay with it.
class TerminableWait {
  public:
    TerminableWait();
    ~TerminableWait();
    TerminableWait(const TerminableWait&) = delete;
    TerminableWait& operator=(const TerminableWait&) = delete;

  private:
    sigset_t unblocked_;
};

// Runs a handler on a serial queue each time one signal arrives.
class SignalSource {
  public:
    // The signal must be blocked in every thread; it is blocked in the calling
    // thread here. `queue` must outlive the source. None when the signal
    // cannot be read (not a signal one can watch, or signalfd refused it).
    static std::unique_ptr<SignalSource> make(int signal, SerialQueue& queue, Block handler);

    // No handler starts after this returns.
    ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    int signal() const;

    struct State;

  private:
    explicit SignalSource(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace pellucor::platform
