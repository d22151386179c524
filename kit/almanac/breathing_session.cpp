/*
 * Turns a start, a pattern and a wished length into a whole number of breaths, then works out from
 * elapsed time alone which step is running. Session and moment share one rule: a closing empty
 * hold is cut from the duration. The moment reads nothing past that duration, so the last breath
 * never reaches that hold.
 */
#include "kit/almanac/breathing_session.h"

#include <algorithm>
#include <cmath>

#include "kit/almanac/astronomy_math.h"

namespace pellucor {

using Kind = BreathingStep::Kind;

BreathingSession::BreathingSession(platform::Date start, BreathingPattern pattern, std::int64_t minutes)
    : start(start), pattern(pattern) {
    // Rounds to the nearest whole breath: one minute of box is 60 / 16 = 3.75, so 4 breaths; relax
    // is 60 / 19, so 3. Zero or negative minutes still give one breath.
    const double wanted = std::round(static_cast<double>(minutes) * 60 / BreathingPatterns::cycle(pattern));
    breaths = std::max<std::int64_t>(1, static_cast<std::int64_t>(wanted));
}

double BreathingSession::duration() const {
    const auto steps = BreathingPatterns::steps(pattern);
    double total = static_cast<double>(breaths) * BreathingPatterns::cycle(pattern);
    if (!steps.empty() && steps.back().kind == Kind::holdEmpty) total -= steps.back().seconds;
    return total;
}

// Finds the start of the current breath, then adds steps until one ends after `elapsed`. For relax
// at 5 seconds the sums are 4, then 11, so the answer is 11.
double BreathingSession::nextChange(double elapsed) const {
    const double cycle = BreathingPatterns::cycle(pattern);
    double change = std::floor(std::max(elapsed, 0.0) / cycle) * cycle;
    const double breathStart = change;
    double sum = breathStart;
    bool found = false;
    for (const auto& step : BreathingPatterns::steps(pattern)) {
        sum += step.seconds;
        // The millisecond of slack counts a boundary as reached when rounding leaves `elapsed`
        // just short of it; otherwise the same change could be returned again.
        if (sum > elapsed + 0.001) {
            change = sum;
            found = true;
            break;
        }
    }
    if (!found) change = breathStart + cycle;
    return std::min(duration(), change);
}

BreathingMoment::BreathingMoment(const std::optional<BreathingSession>& session, platform::Date date) {
    if (!session) return;
    const double elapsed = date - session->start;
    const double duration = session->duration();
    // Written as negations so that a NaN elapsed time also leaves the idle defaults.
    if (!(elapsed >= 0) || !(elapsed < duration)) return;

    const double cycle = BreathingPatterns::cycle(session->pattern);
    const auto steps = BreathingPatterns::steps(session->pattern);
    const auto breath = static_cast<std::int64_t>(elapsed / cycle);
    double t = elapsed - static_cast<double>(breath) * cycle;
    std::size_t index = 0;
    // Stops at the last step even if rounding leaves `t` beyond it, so the index stays in range.
    while (index + 1 < steps.size() && t >= steps[index].seconds) {
        t -= steps[index].seconds;
        ++index;
    }
    const auto& current = steps[index];
    const double progress = std::min(1.0, t / current.seconds);
    const double eased = (1 - std::cos(progress * astronomy::pi)) * 0.5;
    switch (current.kind) {
        case Kind::inhale: {
            // The first breath grows from the resting size, later ones from empty.
            const double from = breath == 0 ? rest : 0;
            fullness = from + (1 - from) * eased;
            break;
        }
        case Kind::holdFull:
            fullness = 1;
            break;
        case Kind::exhale:
            // The last exhale ends at 1 - 0.55 = 0.45, which equals `rest`, so the shape does not
            // jump when the session ends. Change both together.
            fullness = breath == session->breaths - 1 ? 1 - eased * 0.55 : 1 - eased;
            break;
        case Kind::holdEmpty:
            fullness = 0;
            break;
    }
    step = current.kind;
    left = (duration - elapsed) / duration;
    count = std::max(1, static_cast<int>(std::ceil(current.seconds - t)));
    secondsLeft = std::max(1, static_cast<int>(std::ceil(duration - elapsed)));
}

std::string_view BreathingMoment::caption() const {
    if (!step) return "Breathe";
    switch (*step) {
        case Kind::inhale:
            return "In";
        case Kind::exhale:
            return "Out";
        default:
            return "Hold";
    }
}

std::string_view BreathingMoment::instruction() const {
    if (!step) return "Breathe";
    switch (*step) {
        case Kind::inhale:
            return "Breathe in";
        case Kind::exhale:
            return "Breathe out";
        default:
            return "Hold";
    }
}

}  // namespace pellucor
