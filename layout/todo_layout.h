#pragma once

// Where the Todo application goes, and how other windows are moved out of
// its strip.

#include <optional>

#include "layout/snap_screen.h"
#include "layout/todo_strip.h"
#include "platform/geometry/geometry.h"

namespace pellucor::TodoLayout {

// The strip's rectangle on a screen that carries one: a whole gap from the
// outer edge, the top and the bottom, half a gap from the inner boundary.
// None when the screen has no strip or the strip has no room.
std::optional<Rect> todoRect(const SnapScreen& screen, double gap);

// The frame that keeps a window half a gap clear of the strip's boundary at
// `side` of `area`, or none when the window needs no change (or would be
// left without width).
std::optional<Rect> shiftedOff(TodoStrip::Side side, const Rect& window, const Rect& area, double gap);

}  // namespace pellucor::TodoLayout
