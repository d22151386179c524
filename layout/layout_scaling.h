#pragma once

// Carrying a saved frame from the usable area it was saved in to the one the
// display has now, keeping it on the screen.

#include <optional>
#include <vector>

#include "layout/saved_layout.h"
#include "layout/snap_screen.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

namespace LayoutScaling {

// Maps `frame` from `savedArea` onto `targetArea` (unchanged when the two are
// the same within half a point, or the saved area is empty), rounding both
// corners so windows that shared an edge share it again, then keeps the
// result inside `bounds` when they have area.
Rect place(const Rect& frame, const Rect& savedArea, const Rect& targetArea, const Rect& bounds);

// The first screen whose id is the layout's display id.
std::optional<int> screenIndex(const SavedLayout& layout, const std::vector<SnapScreen>& screens);

}  // namespace LayoutScaling

}  // namespace pellucor
