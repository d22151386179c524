#include "platform/foundation/virtual_main_loop.h"

#include <mutex>
#include <vector>

namespace pellucor::platform {
namespace {

// Loops and clocks that were main once. Another thread may have read
// `RunLoop::main()` or `Clock::current()` just before the swap back, so they
// stay allocated until the process ends (a test makes only a few).
struct Retired {
    std::mutex mutex;
    std::vector<std::shared_ptr<RunLoop>> loops;
    std::vector<std::unique_ptr<VirtualClock>> clocks;
};

Retired& retired() {
    static auto* r = new Retired;
    return *r;
}

}  // namespace

VirtualMainLoop::VirtualMainLoop(Date start)
    : clock_(std::make_unique<VirtualClock>(start)), loop_(std::make_shared<RunLoop>(*clock_)) {
    previous_ = RunLoop::exchangeMain(loop_);
}

VirtualMainLoop::~VirtualMainLoop() {
    RunLoop::exchangeMain(previous_);
    auto& r = retired();
    std::lock_guard lock(r.mutex);
    r.loops.push_back(std::move(loop_));
    r.clocks.push_back(std::move(clock_));
}

size_t VirtualMainLoop::drain() { return loop_->drain(); }

void VirtualMainLoop::advance(double seconds) {
    if (!(seconds > 0)) {
        drain();
        return;
    }
    advanceToUptime(clock_->uptime() + seconds);
}

void VirtualMainLoop::advanceTo(Date date) { advanceToUptime(clock_->uptime() + (date - clock_->now())); }

void VirtualMainLoop::advanceToUptime(double target) {
    drain();
    for (;;) {
        auto next = loop_->nextDueUptime();
        if (const auto wake = clock_->nextWake(); wake && (!next || *wake < *next)) next = wake;
        if (!next || *next > target) break;
        clock_->advanceToUptime(*next);
        stopped();
    }
    clock_->advanceToUptime(target);
    stopped();
}

void VirtualMainLoop::stopped() {
    drain();
    if (!settle_) return;
    settle_();
    drain();
}

bool VirtualMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop_->runUntil(done, timeout);
}

}  // namespace pellucor::platform
