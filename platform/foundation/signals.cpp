#include "platform/foundation/signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/process.h"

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

struct SignalQueue::State {
    std::string label;
    std::mutex mutex;
    sigset_t watched;
    int signalFd = -1;
    int wakeFd = -1;
    bool stopping = false;
    std::map<int, std::vector<Handler>> handlers;
    std::deque<std::function<void()>> blocks;
    std::thread thread;

    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }

    void run() {
        // The queue reads signals; it must never be the thread the kernel
        // picks to act on one, whichever it is later asked to watch.
        sigset_t blocked;
        sigfillset(&blocked);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            sigdelset(&blocked, fault);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        // The OS keeps 15 bytes of a thread's name.
        ::pthread_setname_np(::pthread_self(), label.substr(0, 15).c_str());
        for (;;) {
            int signals;
            {
                std::lock_guard guard(mutex);
                if (stopping) return;
                signals = signalFd;
            }
            pollfd entries[2] = {{wakeFd, POLLIN, 0}, {signals, POLLIN, 0}};
            if (::poll(entries, signals >= 0 ? 2 : 1, -1) < 0) continue;
            if (entries[0].revents) {
                std::uint64_t count;
                [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
            }
            if (signals >= 0 && entries[1].revents) readSignals(signals);
            runBlocks();
        }
    }

    void readSignals(int fd) {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            std::vector<Handler> toRun;
            {
                std::lock_guard guard(mutex);
                if (stopping) return;
                auto found = handlers.find(static_cast<int>(info.ssi_signo));
                if (found != handlers.end()) toRun = found->second;
            }
            for (auto& handler : toRun)
                handler(static_cast<int>(info.ssi_signo));
        }
    }

    void runBlocks() {
        for (;;) {
            std::function<void()> block;
            {
                std::lock_guard guard(mutex);
                if (stopping || blocks.empty()) return;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            block();
        }
    }
};

SignalQueue::SignalQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    sigemptyset(&state_->watched);
    state_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state_->thread = std::thread([state = state_] { state->run(); });
}

SignalQueue::~SignalQueue() {
    {
        std::lock_guard guard(state_->mutex);
        state_->stopping = true;
    }
    state_->wake();
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        state_->thread.detach();  // ended from one of its own handlers
    } else {
        state_->thread.join();
        if (state_->signalFd >= 0) ::close(state_->signalFd);
        ::close(state_->wakeFd);
    }
}

const std::string& SignalQueue::label() const { return state_->label; }

bool SignalQueue::watch(int signal, Handler handler) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    std::lock_guard guard(state_->mutex);
    sigset_t next = state_->watched;
    sigaddset(&next, signal);
    int fd = ::signalfd(state_->signalFd, &next, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return false;
    state_->signalFd = fd;
    state_->watched = next;
    state_->handlers[signal].push_back(std::move(handler));
    state_->wake();
    return true;
}

void SignalQueue::async(std::function<void()> block) {
    {
        std::lock_guard guard(state_->mutex);
        if (state_->stopping) return;
        state_->blocks.push_back(std::move(block));
    }
    state_->wake();
}

bool SignalQueue::isCurrent() const { return state_->thread.get_id() == std::this_thread::get_id(); }

}  // namespace pellucor::platform
