/*
 * Computes animated values as pure functions of time, with no state advanced between calls.
 * Animation maps elapsed seconds to progress, through a Bézier curve or the closed solution of a
 * damped spring, and AnimatedValue applies that to each component of a value. Because a run can be
 * asked for its value and velocity at any moment, a new run can start from where an old one was
 * interrupted. Transition holds the two end states of an entering and a leaving view, and its
 * modifiers return changed copies.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pellucor::platform::ui {

namespace {
constexpr double kPi = 3.14159265358979323846;

// One coordinate of a cubic whose end points are 0 and 1, so the term for the first point drops
// out. With a = 0, b = 1 and m = 0.5 it gives 0.375 + 0.125 = 0.5.
double bezier(double a, double b, double m) {
    const double u = 1 - m;
    return 3 * u * u * m * a + 3 * u * m * m * b + m * m * m;
}
}  // namespace

// Finds the parameter whose x matches the time fraction, then returns y there. The halving needs x
// to rise with the parameter, which holds while c1x and c2x lie in 0...1; c1y and c2y may go
// outside for an overshoot.
double UnitCurve::value(double fraction) const {
    const double x = std::clamp(fraction, 0.0, 1.0);
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double m = (lo + hi) / 2;
        if (x > bezier(c1x, c2x, m)) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return bezier(c1y, c2y, (lo + hi) / 2);
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation a;
    a.kind_ = Kind::spring;
    // The response is a divisor in the spring's frequency, so it is kept above zero. A negative
    // damping would make the motion grow instead of decay.
    a.response_ = std::max(response, 1e-6);
    a.damping_ = std::max(dampingFraction, 0.0);
    a.blend_ = blendDuration;
    return a;
}

Animation Animation::timingCurve(double c1x, double c1y, double c2x, double c2y, double duration) {
    Animation a;
    a.kind_ = Kind::curve;
    a.curve_ = UnitCurve{c1x, c1y, c2x, c2y};
    a.duration_ = std::max(duration, 0.0);
    return a;
}

Animation Animation::linear(double duration) { return timingCurve(0, 0, 1, 1, duration); }
Animation Animation::easeIn(double duration) { return timingCurve(0.42, 0, 1, 1, duration); }
Animation Animation::easeOut(double duration) { return timingCurve(0, 0, 0.58, 1, duration); }
Animation Animation::easeInOut(double duration) { return timingCurve(0.42, 0, 0.58, 1, duration); }

Animation Animation::delay(double seconds) const {
    Animation a = *this;
    // Delays add up and negative ones count as zero: delay(1).delay(-2) still waits one second.
    a.delay_ += std::max(0.0, seconds);
    return a;
}

Animation Animation::speed(double factor) const {
    Animation a = *this;
    // Factors multiply. Zero and negative ones are ignored, since settlingTime() divides by the
    // speed.
    if (factor > 0) a.speed_ *= factor;
    return a;
}

// Solves x'' + 2·zeta·omega·x' + omega²·x = 0 exactly, so the result does not depend on frame rate
// or earlier calls. A response of 0.5 gives an omega of about 12.57 radians per second.
void Animation::springState(double t, double x0, double v0, double& x, double& v) const {
    const double omega = 2 * kPi / response_;
    const double zeta = damping_;
    // Near a damping of 1 both other branches would divide by a number close to zero, `wd` or `r2
    // - r1`, so the critical case has its own formula.
    if (std::abs(zeta - 1) < 1e-9) {
        const double e = std::exp(-omega * t);
        const double b = v0 + omega * x0;
        x = (x0 + b * t) * e;
        v = (b - omega * (x0 + b * t)) * e;
    } else if (zeta < 1) {
        // Underdamped: an oscillation at the reduced frequency `wd` inside a decaying envelope.
        // `b` is chosen so that the velocity at t = 0 is v0.
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double e = std::exp(-zeta * omega * t);
        const double b = (v0 + zeta * omega * x0) / wd;
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        x = e * (x0 * c + b * s);
        v = e * ((-zeta * omega) * (x0 * c + b * s) + (-x0 * wd * s + b * wd * c));
    } else {
        // Overdamped: two decays without oscillation, r1 being the slower. The constants satisfy
        // c1 + c2 = x0 and c1·r1 + c2·r2 = v0.
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - root), r2 = -omega * (zeta + root);
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
}

double Animation::progress(double elapsed) const {
    // The delay is taken off before scaling, so speed does not shorten it: 1.2 seconds elapsed, a
    // delay of 0.2 and speed 2 give t = 2.
    const double t = (elapsed - delay_) * speed_;
    if (t <= 0) return 0;
    if (kind_ == Kind::curve) {
        if (duration_ <= 0) return 1;
        return curve_.value(t / duration_);
    }
    double x = 0, v = 0;
    // A unit move starts one below its target, hence -1 and the 1 added back. An underdamped
    // spring can go past 1.
    springState(t, -1, 0, x, v);
    return 1 + x;
}

double Animation::settlingTime() const {
    if (kind_ == Kind::curve) return delay_ + duration_ / speed_;
    // Rest once both the displacement and the velocity stay below a small
    // fraction of the move: search the envelope in steps of a millisecond.
    const double omega = 2 * kPi / response_;
    // The slowest decay rate of the motion, which decides how long the tail lasts. It is zero for
    // an undamped spring, which gets a fixed 10 seconds instead.
    const double decay = damping_ < 1 ? damping_ * omega : omega * (damping_ - std::sqrt(damping_ * damping_ - 1));
    double t = decay > 0 ? std::log(1e4) / decay : 10;
    // A generous end for the search, capped at a minute. The default spring decays at about 10.4
    // per second, giving 0.89 seconds and a limit near 1.83.
    t = std::min(t * 1.5 + response_, 60.0);
    for (double s = 0; s < t; s += 0.001) {
        double x, v, x2, v2;
        springState(s, -1, 0, x, v);
        // A second sample a quarter of the response later keeps a swing through the target from
        // passing for rest.
        springState(s + 0.25 * response_, -1, 0, x2, v2);
        if (std::abs(x) < 1e-3 && std::abs(x2) < 1e-3 && std::abs(v) < 1e-2) return delay_ + s / speed_;
    }
    // No quiet moment was found, so the limit itself is the answer; an undamped spring with
    // response 0.5 gives 15.5 seconds.
    return delay_ + t / speed_;
}

std::string Animation::description() const {
    std::ostringstream os;
    if (kind_ == Kind::spring) {
        os << "spring(response: " << response_ << ", dampingFraction: " << damping_ << ", blendDuration: " << blend_
           << ")";
    } else {
        os << "timingCurve(" << curve_.c1x << ", " << curve_.c1y << ", " << curve_.c2x << ", " << curve_.c2y
           << ", duration: " << duration_ << ")";
    }
    if (delay_ > 0) os << ".delay(" << delay_ << ")";
    return os.str();
}

// `from` needs at least as many components as `to`. A curve shares one progress among them, while
// a spring solves each from its own displacement and velocity.
std::vector<double> AnimatedValue::valueAt(double time) const {
    std::vector<double> out(to.size());
    const double elapsed = time - start;
    if (animation.kind() == Animation::Kind::curve) {
        const double p = animation.progress(elapsed);
        for (std::size_t i = 0; i < to.size(); ++i)
            out[i] = from[i] + (to[i] - from[i]) * p;
        return out;
    }
    const double t = std::max(0.0, elapsed - animation.delayTime());
    for (std::size_t i = 0; i < to.size(); ++i) {
        double x, v;
        // Components without a start velocity begin at rest, so an empty `velocity` is allowed.
        animation.springState(t, from[i] - to[i], i < velocity.size() ? velocity[i] : 0, x, v);
        out[i] = to[i] + x;
    }
    return out;
}

std::vector<double> AnimatedValue::velocityAt(double time) const {
    std::vector<double> out(to.size(), 0.0);
    const double elapsed = time - start;
    if (animation.kind() == Animation::Kind::curve) {
        // The curve has no direct formula for its speed here, so it is the slope between two
        // samples 0.2 milliseconds apart.
        const double h = 1e-4;
        const double p1 = animation.progress(elapsed - h), p2 = animation.progress(elapsed + h);
        for (std::size_t i = 0; i < to.size(); ++i)
            out[i] = (to[i] - from[i]) * (p2 - p1) / (2 * h);
        return out;
    }
    const double t = elapsed - animation.delayTime();
    // While the delay lasts this is the stored start velocity, which may have fewer components
    // than `to`.
    if (t < 0) return std::vector<double>(velocity.begin(), velocity.end());
    for (std::size_t i = 0; i < to.size(); ++i) {
        double x, v;
        animation.springState(t, from[i] - to[i], i < velocity.size() ? velocity[i] : 0, x, v);
        out[i] = v;
    }
    return out;
}

bool AnimatedValue::finishedAt(double time) const {
    const double elapsed = time - start;
    if (animation.kind() == Animation::Kind::curve) return elapsed >= animation.settlingTime();
    // Must come before the loop: during the delay velocityAt() may return a shorter vector than
    // the loop indexes.
    if (elapsed < animation.delayTime()) return false;
    const auto value = valueAt(time);
    const auto v = velocityAt(time);
    for (std::size_t i = 0; i < to.size(); ++i) {
        // Tolerances grow with the distance but never shrink below those of a unit move: a
        // 300-point move ends within 0.03 of its target, a fade within 0.0001.
        const double span = std::max(1.0, std::abs(from[i] - to[i]));
        if (std::abs(value[i] - to[i]) > 1e-4 * span || std::abs(v[i]) > 1e-3 * span) return false;
    }
    return true;
}

Transition Transition::identity() { return Transition(); }

Transition Transition::opacity() {
    Transition t;
    t.insertion_.opacity = 0;
    t.removal_.opacity = 0;
    return t;
}

Transition Transition::offset(double x, double y) {
    Transition t;
    t.insertion_.offsetX = t.removal_.offsetX = x;
    t.insertion_.offsetY = t.removal_.offsetY = y;
    return t;
}

Transition Transition::scale(double scale, UnitPoint anchor) {
    Transition t;
    t.insertion_.scale = t.removal_.scale = scale;
    t.insertion_.scaleAnchor = t.removal_.scaleAnchor = anchor;
    return t;
}

// Takes one half from each argument, its animation included; the unused halves are dropped.
Transition Transition::asymmetric(const Transition& insertion, const Transition& removal) {
    Transition t;
    t.insertion_ = insertion.insertion_;
    t.insertionAnimation_ = insertion.insertionAnimation_;
    t.removal_ = removal.removal_;
    t.removalAnimation_ = removal.removalAnimation_;
    return t;
}

namespace {
TransitionState combine(TransitionState a, const TransitionState& b) {
    a.opacity *= b.opacity;
    a.offsetX += b.offsetX;
    a.offsetY += b.offsetY;
    // A scale of 1 has no visible anchor, so it must not replace the one already set. When both
    // sides scale, the factors multiply and the second anchor wins.
    if (b.scale != 1) {
        a.scale *= b.scale;
        a.scaleAnchor = b.scaleAnchor;
    }
    return a;
}
}  // namespace

Transition Transition::combined(const Transition& other) const {
    Transition t = *this;
    t.insertion_ = combine(insertion_, other.insertion_);
    t.removal_ = combine(removal_, other.removal_);
    // This transition's own animations win; the other's just fill the gaps.
    if (!t.insertionAnimation_) t.insertionAnimation_ = other.insertionAnimation_;
    if (!t.removalAnimation_) t.removalAnimation_ = other.removalAnimation_;
    return t;
}

// Sets both halves alike. For different timings, apply it to each part before asymmetric().
Transition Transition::animation(const Animation& animation) const {
    Transition t = *this;
    t.insertionAnimation_ = animation;
    t.removalAnimation_ = animation;
    return t;
}

}  // namespace pellucor::platform::ui
