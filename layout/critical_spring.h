#pragma once

// The critically damped spring that window moves glide on, in closed form, and
// one moving origin driven by it. Times are seconds on the caller's clock.

#include <cstddef>
#include <functional>

#include "platform/geometry/geometry.h"

namespace pellucor {

struct SpringSample {
    double displacement = 0;
    double velocity = 0;
    friend bool operator==(const SpringSample&, const SpringSample&) = default;
};

class CriticalSpring {
  public:
    // Responses below 0.01 s are raised to it.
    explicit CriticalSpring(double response);
    static CriticalSpring standard() { return CriticalSpring(0.24); }

    double response() const { return response_; }
    // Angular frequency, radians per second.
    double omega() const;

    // Displacement and velocity after `elapsed` seconds, from x0 and v0.
    SpringSample sample(double displacement, double velocity, double elapsed) const;
    // Share of the way a spring released at rest has travelled, 0 to 1.
    double progress(double elapsed) const;
    // Time after which a spring released at rest `distance` away stays within `epsilon`.
    double settleTime(double distance, double epsilon) const;

    friend bool operator==(const CriticalSpring&, const CriticalSpring&) = default;

  private:
    double response_;
};

struct SpringMoveSample {
    Point origin;
    Vector velocity;
};

class SpringMove {
  public:
    SpringMove(CriticalSpring spring, Point target, Point start, Vector velocity, double startTime)
        : spring(spring), target(target), start(start), velocity(velocity), startTime(startTime) {}
    SpringMove(Point from, Point to, double at, Vector velocity = {},
               CriticalSpring spring = CriticalSpring::standard())
        : SpringMove(spring, to, from, velocity, at) {}

    SpringMoveSample sample(double time) const;
    // Aims the move at a new point from where it is at `time`, keeping its
    // speed, so a window sent elsewhere mid-glide curves instead of jumping.
    void retarget(Point to, double time);
    bool isSettled(double time, double epsilon) const;

    CriticalSpring spring;
    Point target;
    Point start;
    Vector velocity;
    double startTime;

    friend bool operator==(const SpringMove&, const SpringMove&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::SpringMove> {
    std::size_t operator()(const pellucor::SpringMove& move) const noexcept;
};
