#pragma once

// Carrying a saved frame from the usable area it was saved in to the one the
// display has now, keeping it on the screen.

#include "platform/geometry/geometry.h"

namespace pellucor {

namespace LayoutScaling {

// Maps `frame` from `savedArea` onto `targetArea` (unchanged when the two are
// the same within half a point, or the saved area is empty), rounding both
// corners so windows that shared an edge share it again, then keeps the
// result inside `bounds` when they have area.
Rect place(const Rect& frame, const Rect& savedArea, const Rect& targetArea, const Rect& bounds);

}  // namespace LayoutScaling

}  // namespace pellucor
