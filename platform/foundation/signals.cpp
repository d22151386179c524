#include "platform/foundation/signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/process.h"
#include "platform/foundation/thread_name.h"

namespace pellucor::platform {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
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

// One per process: the signalfd and the thread that reads it.
class SignalReader {
  public:
    static SignalReader& shared() {
        // Never destroyed: the thread reads until the process ends.
        static auto* reader = new SignalReader;
        return *reader;
    }

    bool add(const std::shared_ptr<SignalSource::State>& source) {
        std::lock_guard guard(mutex_);
        sigset_t next = mask_;
        sigaddset(&next, source->signal);
        int fd = ::signalfd(fd_, &next, SFD_CLOEXEC);
        if (fd < 0) return false;
        fd_ = fd;
        mask_ = next;
        sources_[source->signal].push_back(source);
        if (!started_) {
            started_ = true;
            std::thread([this, fd] { run(fd); }).detach();
        }
        return true;
    }

    void remove(const SignalSource::State* source) {
        std::lock_guard guard(mutex_);
        auto& list = sources_[source->signal];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == source; }),
                   list.end());
    }

  private:
    SignalReader() { sigemptyset(&mask_); }

    void run(int fd) {
        // This thread must never be the one the kernel picks to act on a
        // signal, whichever signals are watched later.
        sigset_t all;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            sigdelset(&all, fault);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        setCurrentThreadName("signal reader");
        for (;;) {
            signalfd_siginfo info;
            ssize_t n = ::read(fd, &info, sizeof info);
            if (n != static_cast<ssize_t>(sizeof info)) {
                if (n < 0 && errno != EINTR && errno != EAGAIN) return;
                continue;
            }
            // Handed over under the lock: once `remove` returns, nothing reaches
            // the source's queue any more, so its owner may destroy the queue.
            std::lock_guard guard(mutex_);
            for (auto& target : sources_[static_cast<int>(info.ssi_signo)])
                target->queue->async([target] { target->fire(); });
        }
    }

    std::mutex mutex_;
    sigset_t mask_;
    int fd_ = -1;
    bool started_ = false;
    std::map<int, std::vector<std::shared_ptr<SignalSource::State>>> sources_;
};

}  // namespace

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
