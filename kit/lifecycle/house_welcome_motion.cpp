/*
 * One constant curve drives the window's frame animation, the content's animations and the numeric
 * curveValue, so edges and content follow the same course. The functions keep no state. The
 * spring's closed form in progress stands beside the curve that approximates it.
 */
#include "kit/lifecycle/house_welcome_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellucor {

using platform::ui::Animation;
using platform::ui::Transition;
using platform::ui::UnitCurve;

// Passes each control point through float and back, whereas animation() hands on the doubles
// unchanged.
UnitCurve HouseWelcomeMotion::timingFunction() {
    auto single = [](double v) { return double(float(v)); };
    return UnitCurve{single(curve.c1x), single(curve.c1y), single(curve.c2x), single(curve.c2y)};
}

Animation HouseWelcomeMotion::animation(double duration) {
    return Animation::timingCurve(curve.c1x, curve.c1y, curve.c2x, curve.c2y, duration);
}

// Needs a positive response, since omega divides by it. With response 0.3 and t equal to
// `duration`, omega * t is 7.45 and the result about 0.995.
double HouseWelcomeMotion::progress(double t, double response) {
    double omega = 2 * std::numbers::pi / response;
    return 1 - std::exp(-omega * t) * (1 + omega * t);
}

double HouseWelcomeMotion::curveValue(double fraction) {
    double x = std::clamp(fraction, 0.0, 1.0);
    auto bezier = [](double m, double p1, double p2) {
        return 3 * (1 - m) * (1 - m) * m * p1 + 3 * (1 - m) * m * m * p2 + m * m * m;
    };
    // The Bézier gives time and value both by a parameter m, so m is first sought by bisection.
    // Time rises with m, as both x control points lie in 0…1; 40 halvings narrow m to about 1e-12.
    double low = 0, high = 1;
    for (int i = 0; i < 40; ++i) {
        double m = (low + high) / 2;
        if (x > bezier(m, curve.c1x, curve.c2x))
            low = m;
        else
            high = m;
    }
    return bezier((low + high) / 2, curve.c1y, curve.c2y);
}

Transition HouseWelcomeMotion::stepTransition(std::optional<bool> forward, bool reduceMotion) {
    if (reduceMotion)
        return Transition::asymmetric(Transition::opacity().animation(Animation::easeOut(0.15).delay(0.05)),
                                      Transition::opacity().animation(Animation::easeOut(0.09)));
    // The view layer's y points down: a forward step's content rises into place.
    double rise = forward ? (*forward ? 8 : -8) : 0;
    // The new content waits about 0.100 s and ends at `duration`; the old fades out in about 0.107
    // s, so the two barely overlap.
    Transition insertion = Transition::opacity()
                               .combined(Transition::offset(0, rise))
                               .animation(animation(0.72 * duration).delay(0.28 * duration));
    return Transition::asymmetric(insertion, Transition::opacity().animation(Animation::easeOut(0.3 * duration)));
}

}  // namespace pellucor
