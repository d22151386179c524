/*
 * Evaluates critically damped motion in closed form, so a sample depends on the start state and
 * the elapsed time and not on how often it was sampled before. SpringMove runs the same formula on
 * each axis around its target, and re-aiming it makes the current state the new start.
 */
#include "layout/critical_spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "layout/hash_mix.h"

namespace pellucor {

// std::max with the floor first also turns a NaN response into the floor.
CriticalSpring::CriticalSpring(double response) : response_(std::max(0.01, response)) {}

double CriticalSpring::omega() const { return 2 * std::numbers::pi / response_; }

SpringSample CriticalSpring::sample(double displacement, double velocity, double elapsed) const {
    if (!(elapsed > 0)) return {displacement, velocity};
    const double w = omega();
    // Chosen so that the slope at time zero, c - w * displacement, is exactly the starting
    // velocity.
    const double c = velocity + w * displacement;
    const double e = std::exp(-w * elapsed);
    return {(displacement + c * elapsed) * e, (velocity - c * w * elapsed) * e};
}

double CriticalSpring::progress(double elapsed) const {
    if (!(elapsed > 0)) return 0;
    const double wt = omega() * elapsed;
    return std::clamp(1 - (1 + wt) * std::exp(-wt), 0.0, 1.0);
}

// Solves (1 + u)e^-u = epsilon / distance for u = omega * time by bisection; the left side only
// falls as u grows from 0.
double CriticalSpring::settleTime(double distance, double epsilon) const {
    const double d = std::fabs(distance);
    if (!(d > epsilon) || !(epsilon > 0)) return 0;
    const double r = epsilon / d;
    auto f = [](double u) { return (1 + u) * std::exp(-u); };
    double hi = 1;
    // The constant is f(1) = 2/e, so a larger ratio is already bracketed by 0 and 1. For r = 0.1,
    // hi doubles to 4, where f is about 0.092.
    if (r < 0.7357588823428847) {
        while (f(hi) > r)
            hi *= 2;
    }
    double lo = 0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (f(mid) > r) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // hi is the end where f is no longer above r, so the time does not fall short.
    return hi / omega();
}

SpringMoveSample SpringMove::sample(double time) const {
    const double dt = time - startTime;
    if (!(dt > 0)) return {start, velocity};
    const double w = spring.omega();
    const double e = std::exp(-w * dt);
    auto axis = [&](double d, double v, double& outD, double& outV) {
        const double c = v + w * d;
        outD = (d + c * dt) * e;
        outV = (v - w * c * dt) * e;
    };
    double dx, vx, dy, vy;
    axis(start.x - target.x, velocity.dx, dx, vx);
    axis(start.y - target.y, velocity.dy, dy, vy);
    return {{target.x + dx, target.y + dy}, {vx, vy}};
}

void SpringMove::retarget(Point to, double time) {
    // Sampled before any field changes, since sample() reads all of them.
    const SpringMoveSample now = sample(time);
    start = now.origin;
    velocity = now.velocity;
    startTime = time;
    target = to;
}

bool SpringMove::isSettled(double time, double epsilon) const {
    const SpringMoveSample now = sample(time);
    // Speed counts too, so a move crossing its target fast is not settled; epsilon 0.5 allows 15
    // per second on each axis.
    const double speedLimit = 30 * epsilon;
    return std::fabs(now.origin.x - target.x) <= epsilon && std::fabs(now.origin.y - target.y) <= epsilon &&
           std::fabs(now.velocity.dx) <= speedLimit && std::fabs(now.velocity.dy) <= speedLimit;
}

}  // namespace pellucor

std::size_t std::hash<pellucor::SpringMove>::operator()(const pellucor::SpringMove& m) const noexcept {
    std::size_t h = 0;
    for (double v : {m.spring.response(), m.target.x, m.target.y, m.start.x, m.start.y, m.velocity.dx, m.velocity.dy,
                     m.startTime}) {
        pellucor::hashMix(h, v);
    }
    return h;
}
