#pragma once

// The motion of a welcome window's step change: the curve the window's
// resize and the step content follow (a cubic Bézier close to a critically
// damped spring of response 0.3 s), its duration, the fade used when the
// user reduces motion, and the transition of a step's content.

#include <optional>

#include "platform/ui/animation.h"

namespace pellucor {

struct HouseWelcomeMotion {
    HouseWelcomeMotion() = delete;

    static constexpr double response = 0.3;
    // The time at which that spring has covered 1 − e^−7.45 × (1 + 7.45) of its way.
    static constexpr double duration = 0.3557112978103861;
    static constexpr platform::ui::UnitCurve curve{0.264, 0.307, 0.15, 1.0};
    static constexpr double fade = 0.15;

    // The curve as the window's frame animation takes it: single-precision
    // control points.
    static platform::ui::UnitCurve timingFunction();
    static platform::ui::Animation animation(double duration);

    // The position of a critically damped spring of response `response`
    // released at time 0, `t` seconds later.
    static double progress(double t, double response);
    // The value of `curve` at a time fraction (limited to 0…1).
    static double curveValue(double fraction);

    // How a step's content comes and goes: `forward` none when the change has
    // no direction.
    static platform::ui::Transition stepTransition(std::optional<bool> forward, bool reduceMotion);
};

}  // namespace pellucor
