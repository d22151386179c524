#include "platform/foundation/signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/process.h"
#include "platform/foundation/thread_name.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::platform {

namespace {

constexpr int terminationSignalList[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : terminationSignalList)
        sigaddset(&set, signal);
    return set;
}

void prepareSignalsAtStart() {
    sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ignoreBrokenPipes();
}

struct SignalSource::State {
    int signal = 0;
    SerialQueue* queue = nullptr;
    Block handler;
    std::mutex mutex;  // held while the handler runs, so cancelling waits for it
    bool cancelled = false;

    void fire() {
        std::lock_guard guard(mutex);
        if (!cancelled) handler();
    }
};

namespace {

// One per process: the signalfd and the thread that reads it. Only that thread
// touches the descriptor once it runs; a new mask is handed to it through a
// wake-up eventfd and applied between two reads.
class SignalReader {
  public:
    static SignalReader& shared() {
        // Never destroyed: the thread reads until the process ends.
        static auto* reader = new SignalReader;
        return *reader;
    }

    bool add(const std::shared_ptr<SignalSource::State>& source) {
        std::lock_guard adding(adding_);  // one mask change at a time
        std::unique_lock lock(mutex_);
        sigset_t next = mask_;
        if (::sigaddset(&next, source->signal) != 0) return false;
        // Listed before the mask changes: a signal already pending is read
        // the moment it does and must find its source.
        sources_[source->signal].push_back(source);
        bool applied = started_ ? handOver(lock, next) : start(next);
        if (!applied) {
            forget(source.get());
            return false;
        }
        mask_ = next;
        return true;
    }

    void remove(const SignalSource::State* source) {
        std::lock_guard guard(mutex_);
        forget(source);
    }

    bool watches(int signal) {
        std::lock_guard guard(mutex_);
        auto found = sources_.find(signal);
        return found != sources_.end() && !found->second.empty();
    }

  private:
    void forget(const SignalSource::State* source) {
        auto& list = sources_[source->signal];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == source; }),
                   list.end());
    }

    struct MaskChange {
        sigset_t mask;
        bool done = false;
        bool applied = false;
    };

    SignalReader() { sigemptyset(&mask_); }

    // Before the thread exists, so it inherits both descriptors as they are.
    bool start(const sigset_t& mask) {
        int signals = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
        if (signals < 0) return false;
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            ::close(signals);
            return false;
        }
        // Without its thread nothing reads the signals: the caller is told,
        // so it can leave them to end the process instead.
        if (!startDetachedThread([this, signals, wake] { run(signals, wake); })) {
            ::close(signals);
            ::close(wake);
            return false;
        }
        wake_ = wake;
        started_ = true;
        return true;
    }

    // Waits for the reader to apply `mask`; it never waits on us in turn.
    bool handOver(std::unique_lock<std::mutex>& lock, const sigset_t& mask) {
        if (stopped_) return false;
        MaskChange change{mask};
        change_ = &change;
        std::uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
            change_ = nullptr;
            return false;
        }
        changed_.wait(lock, [&] { return change.done; });
        return change.applied;
    }

    void run(int signals, int wake) {
        // This thread must never be the one the kernel picks to act on a
        // signal, whichever signals are watched later.
        sigset_t all;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            sigdelset(&all, fault);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        setCurrentThreadName("signal reader");
        for (;;) {
            pollfd ready[2] = {{signals, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                stop();
                return;
            }
            if (ready[1].revents & POLLIN) applyChange(signals, wake);
            if (ready[0].revents & POLLIN) deliver(signals);
        }
    }

    void applyChange(int signals, int wake) {
        std::uint64_t count;
        (void)::read(wake, &count, sizeof count);
        std::lock_guard guard(mutex_);
        if (!change_) return;
        change_->applied = ::signalfd(signals, &change_->mask, SFD_CLOEXEC | SFD_NONBLOCK) >= 0;
        change_->done = true;
        change_ = nullptr;
        changed_.notify_all();
    }

    void deliver(int signals) {
        signalfd_siginfo info;
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            // Handed over under the lock: once `remove` returns, nothing reaches
            // the source's queue any more, so its owner may destroy the queue.
            std::lock_guard guard(mutex_);
            for (auto& target : sources_[static_cast<int>(info.ssi_signo)])
                target->queue->async([target] { target->fire(); });
        }
    }

    // The reader cannot go on: a waiting change fails, and so does every later one.
    void stop() {
        std::lock_guard guard(mutex_);
        stopped_ = true;
        if (change_) {
            change_->done = true;
            change_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex adding_;
    std::mutex mutex_;
    std::condition_variable changed_;
    sigset_t mask_;
    int wake_ = -1;
    bool started_ = false;
    bool stopped_ = false;
    MaskChange* change_ = nullptr;
    std::map<int, std::vector<std::shared_ptr<SignalSource::State>>> sources_;
};

}  // namespace

TerminableWait::TerminableWait() {
    sigemptyset(&unblocked_);
    sigset_t blocked;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0) return;
    for (int signal : terminationSignalList) {
        if (sigismember(&blocked, signal) == 1 && !SignalReader::shared().watches(signal))
            sigaddset(&unblocked_, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked_, nullptr);
}

TerminableWait::~TerminableWait() { ::pthread_sigmask(SIG_BLOCK, &unblocked_, nullptr); }

std::unique_ptr<SignalSource> SignalSource::make(int signal, SerialQueue& queue, Block handler) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    auto state = std::make_shared<State>();
    state->signal = signal;
    state->queue = &queue;
    state->handler = std::move(handler);
    if (!SignalReader::shared().add(state)) return nullptr;
    return std::unique_ptr<SignalSource>(new SignalSource(state));
}

SignalSource::~SignalSource() {
    SignalReader::shared().remove(state_.get());
    // A handler running on the queue right now may be the one ending us.
    if (state_->queue->isCurrent()) {
        state_->cancelled = true;
        return;
    }
    std::lock_guard guard(state_->mutex);
    state_->cancelled = true;
}

int SignalSource::signal() const { return state_->signal; }

}  // namespace pellucor::platform
