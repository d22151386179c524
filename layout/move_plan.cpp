/*
 * Compares frames component by component within a tolerance, and from that decides whether a
 * planned move shifts or resizes a window and which size it takes first. Hashing uses exact values
 * instead: tolerant matching is not transitive, so it could not define which plans share a hash.
 */
#include "layout/move_plan.h"

#include <algorithm>
#include <cmath>

#include "layout/hash_mix.h"

namespace pellucor {
namespace {

// A difference of exactly the tolerance still matches; a NaN on either side does not.
bool within(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

bool FrameMatch::same(const Rect& a, const Rect& b, double tolerance) {
    return within(a.origin.x, b.origin.x, tolerance) && within(a.origin.y, b.origin.y, tolerance) &&
           within(a.size.width, b.size.width, tolerance) && within(a.size.height, b.size.height, tolerance);
}

bool FrameMatch::same(const Size& a, const Size& b, double tolerance) {
    return within(a.width, b.width, tolerance) && within(a.height, b.height, tolerance);
}

bool FrameMatch::same(const Point& a, const Point& b, double tolerance) {
    return within(a.x, b.x, tolerance) && within(a.y, b.y, tolerance);
}

bool MovePlan::moves() const { return !FrameMatch::same(Point(from.minX(), from.minY()), Point(to.minX(), to.minY())); }

bool MovePlan::changes() const {
    return moves() || !FrameMatch::same(Size(from.width(), from.height()), Size(to.width(), to.height()));
}

std::optional<Size> MovePlan::startSize() const {
    // From 800 × 600 to 1000 × 400 this is 800 × 400. Growing on both axes gives the current size,
    // hence no start size.
    const Size start(std::min(to.width(), from.width()), std::min(to.height(), from.height()));
    if (FrameMatch::same(start, Size(from.width(), from.height()))) return std::nullopt;
    return start;
}

}  // namespace pellucor

std::size_t std::hash<pellucor::MovePlan>::operator()(const pellucor::MovePlan& plan) const noexcept {
    std::size_t h = 0;
    for (const pellucor::Rect& r : {plan.from.standardized(), plan.to.standardized()}) {
        for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height})
            pellucor::hashMix(h, v);
    }
    return h;
}
