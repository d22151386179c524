#include "platform/desktop/display_link.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/desktop.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::platform {

struct DisplayLink::State {
    DisplayID display = 0;
    Tick tick;
    double rate = 60;
    double target = 0;
    Timer timer;
};

double maximumFramesPerSecond(DisplayID display) {
    const DisplayConfig* d = Desktop::current().display(display);
    if (!d || !(d->maximumFramesPerSecond >= 1) || !std::isfinite(d->maximumFramesPerSecond)) return 60;
    return d->maximumFramesPerSecond;
}

DisplayLink::DisplayLink(DisplayID display, Tick tick) : state_(std::make_shared<State>()) {
    state_->display = display;
    state_->tick = std::move(tick);
    state_->rate = platform::maximumFramesPerSecond(display);
}

DisplayLink::~DisplayLink() { invalidate(); }

double DisplayLink::maximumFramesPerSecond() const { return platform::maximumFramesPerSecond(state_->display); }

void DisplayLink::setPreferredFrameRate(double framesPerSecond) {
    double maximum = maximumFramesPerSecond();
    state_->rate = std::isfinite(framesPerSecond) ? std::clamp(framesPerSecond, 1.0, maximum) : maximum;
    if (isRunning()) {
        invalidate();
        start();
    }
}

double DisplayLink::frameRate() const { return state_->rate; }

void DisplayLink::start() {
    if (isRunning()) return;
    RunLoop& loop = RunLoop::main();
    double interval = 1 / state_->rate;
    state_->target = loop.clock().uptime() + interval;
    std::weak_ptr<State> weak = state_;
    state_->timer = loop.every(interval, 0, [weak, interval, &loop] {
        auto state = weak.lock();
        if (!state) return;
        double now = loop.clock().uptime();
        state->target = now + interval;
        if (state->tick) state->tick(state->target);
    });
}

void DisplayLink::invalidate() { state_->timer.invalidate(); }

bool DisplayLink::isRunning() const { return state_->timer.isValid(); }

double DisplayLink::targetTimestamp() const { return state_->target; }

}  // namespace pellucor::platform
