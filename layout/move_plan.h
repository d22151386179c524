#pragma once

// A window's frame before a move and its target, and matching of frames
// within a tolerance.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/geometry/geometry.h"

namespace pellucor {

namespace FrameMatch {

inline constexpr double tolerance = 2;

// Every component within the tolerance; rectangles are compared as stored.
bool same(const Rect& a, const Rect& b, double tolerance = FrameMatch::tolerance);
bool same(const Size& a, const Size& b, double tolerance = FrameMatch::tolerance);
bool same(const Point& a, const Point& b, double tolerance = FrameMatch::tolerance);

}  // namespace FrameMatch

struct MovePlan {
    Rect from;
    Rect to;

    // The origin changes by more than the tolerance.
    bool moves() const;
    // Any of origin and size changes by more than the tolerance.
    bool changes() const;
    // The size to take before the glide: the target extent on axes that
    // shrink, the current one on axes that grow; absent when that is the
    // current size already.
    std::optional<Size> startSize() const;

    // Rectangles compare in standardised form, as they hash.
    friend bool operator==(const MovePlan& a, const MovePlan& b) {
        return a.from.equalTo(b.from) && a.to.equalTo(b.to);
    }
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::MovePlan> {
    std::size_t operator()(const pellucor::MovePlan& plan) const noexcept;
};
