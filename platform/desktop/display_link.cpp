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

namespace {

// Where a display that gives no rate of its own still refreshes.
constexpr double unknownRefresh = 60;

// The rate ticks may reach: the display's maximum, or the usual refresh when
// it gives none.
double ceilingOf(DisplayID display) {
    const double maximum = maximumFramesPerSecond(display);
    return maximum >= 1 ? maximum : unknownRefresh;
}

}  // namespace

double maximumFramesPerSecond(DisplayID display) {
    const DisplayConfig* d = Desktop::current().display(display);
    if (!d) return unknownRefresh;
    // A display may give no rate (0): passed on, so callers apply their own rule.
    const double maximum = d->maximumFramesPerSecond;
    return std::isfinite(maximum) && maximum > 0 ? maximum : 0;
}

DisplayLink::DisplayLink(DisplayID display, Tick tick) : state_(std::make_shared<State>()) {
    state_->display = display;
    state_->tick = std::move(tick);
    state_->rate = ceilingOf(display);
}

DisplayLink::~DisplayLink() { invalidate(); }

double DisplayLink::maximumFramesPerSecond() const { return platform::maximumFramesPerSecond(state_->display); }

void DisplayLink::setPreferredFrameRate(double framesPerSecond) {
    const double maximum = ceilingOf(state_->display);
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
