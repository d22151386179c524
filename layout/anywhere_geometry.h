#pragma once

// The geometry of moving and resizing from anywhere, in global coordinates
// with y pointing down (the space of accessibility frames and event taps).

#include <cstdint>
#include <string_view>

#include "platform/geometry/geometry.h"

namespace pellucor {

enum class ResizeCorner : std::uint8_t { topLeft, topRight, bottomLeft, bottomRight };
std::string_view rawValue(ResizeCorner corner);

namespace AnywhereGeometry {

// The smallest size a resize produces.
inline constexpr Size minimumSize{160, 100};

// The corner of the frame's quarter that holds the point; a point on a middle
// line counts as right or bottom.
ResizeCorner corner(Point point, const Rect& frame);
// The origin moves by the delta and is rounded; the size stays.
Rect moved(const Rect& frame, Vector delta);
// The opposite corner stays; `delta` is measured from where the gesture began
// and applied to the frame the window had then, so rounding never accumulates.
Rect resized(ResizeCorner corner, const Rect& startFrame, Vector delta, Size minimum = minimumSize);

}  // namespace AnywhereGeometry

}  // namespace pellucor
