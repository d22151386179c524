#pragma once

// Turning size-picker selections into window frames. A pick that lines up
// with one of the ordinary window actions is made as that action, through the
// snap calculator; any other gets the cells' rectangle with the gap applied.
// Rectangles are in screen coordinates with y up.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "layout/picker_grid.h"
#include "layout/size_limits.h"
#include "layout/snap_screen.h"
#include "layout/snap_settings.h"
#include "layout/sub_action.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct GridPick {
    // Clamped into the grid used.
    GridSelection selection;
    // Where the window goes.
    Rect rect;
    // Before the size limits and the bounds were applied.
    Rect calculated;
    // None for a plain grid pick.
    std::optional<WindowAction> action;
    std::optional<SubAction> subAction;
    std::string title;
    int screenIndex = 0;
    // The area the pick was kept inside.
    Rect bounds;

    friend bool operator==(const GridPick&, const GridPick&) = default;
};

namespace SizeGrid {

// How close a calculated action must come to the cells, per coordinate.
inline constexpr double matchTolerance = 1.5;

// The halves, corners, thirds, fourths, sixths, maximize and almostMaximize.
const std::vector<WindowAction>& pickableActions();

// The cell under a point in unit coordinates (y measured down from the top);
// points outside land in the nearest edge cell.
GridCell cell(int columns, int rows, Point unit);
// The cell under a point of a rectangle (y up).
GridCell cell(int columns, int rows, Point point, const Rect& rect);
// The cells a window covers, at least one.
GridSelection selection(int columns, int rows, const Rect& window, const Rect& usable);
// The rectangle of the cells in `rect`; neighbouring selections share their
// edges exactly and the outer cells reach the rectangle's own edges.
Rect rect(const GridSelection& selection, int columns, int rows, const Rect& in);
std::optional<GridPick> pick(const GridSelection& selection, const PickerGrid& grid, const Rect& window,
                             const std::vector<SnapScreen>& screens, int screenIndex,
                             const std::optional<SizeLimits>& limits, bool resizable, const SnapSettings& settings);

}  // namespace SizeGrid

}  // namespace pellucor
