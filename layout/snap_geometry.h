#pragma once

// Pure functions over screens: the gap inset of a placed rectangle, the
// screen for a rectangle or a point, the reading order of the screens with
// each one's neighbours.

#include <optional>
#include <vector>

#include "layout/snap_screen.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor::SnapGeometry {

// A whole gap on each side along `dimension`, half a gap on the shared edges;
// null when the rectangle is too small for the inset.
Rect applyGaps(const Rect& rect, GapDimension dimension, GapEdges sharedEdges, double gap);

// The screen that holds the rectangle, else the one holding its larger share
// (the earlier on a tie), else 0.
int screenIndex(const Rect& containing, const std::vector<SnapScreen>& in);
// The first screen whose frame holds the point, edges included.
std::optional<int> screenIndex(const Point& at, const std::vector<SnapScreen>& in);

// Screen indices top row first, left to right within a row.
std::vector<int> ordered(const std::vector<SnapScreen>& screens);

struct Adjacent {
    int previous;
    int next;
    friend bool operator==(const Adjacent&, const Adjacent&) = default;
};
// The neighbours in reading order, wrapping around; absent with fewer than
// two screens.
std::optional<Adjacent> adjacent(int to, const std::vector<SnapScreen>& in);

}  // namespace pellucor::SnapGeometry
