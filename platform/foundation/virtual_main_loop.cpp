#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {

VirtualMainLoop::VirtualMainLoop(Date start)
    : clock_(std::make_unique<VirtualClock>(start)), loop_(std::make_shared<RunLoop>(*clock_)) {
    previous_ = RunLoop::exchangeMain(loop_);
}

VirtualMainLoop::~VirtualMainLoop() { RunLoop::exchangeMain(previous_); }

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
        const auto next = loop_->nextDueUptime();
        if (!next || *next > target) break;
        clock_->advanceToUptime(*next);
        drain();
    }
    clock_->advanceToUptime(target);
    drain();
}

bool VirtualMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop_->runUntil(done, timeout);
}

}  // namespace pellucor::platform
