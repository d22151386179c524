#pragma once

// What the size picker's card and grid draw, and the three calls through
// which the grid reports presses. The controller writes every value; the
// grid writes only `hovered`. Holds no logic. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "layout/picker_grid.h"
#include "platform/foundation/published.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct SizePickerModel {
    template <typename T>
    using Published = platform::Published<T>;

    // Already turned for the screen's orientation.
    Published<PickerGrid> grid{PickerGrid::standard()};
    // The grid's drawn size in points.
    Published<Size> gridSize{Size{420, 263}};
    Published<GridSelection> selection{GridSelection{}};
    // The matched action's title, else the size in cells ("3 × 2").
    Published<std::string> title{std::string()};
    Published<bool> isAction{false};
    // The target window as unit fractions of the usable area, y down from the
    // top; none when it lies outside.
    Published<std::optional<Rect>> window{std::nullopt};
    Published<std::string> appName{std::string()};
    Published<std::optional<std::string>> windowTitle{std::nullopt};
    Published<std::optional<std::string>> bundleID{std::nullopt};
    Published<std::optional<GridCell>> hovered{std::nullopt};
    // Whether the card has finished its entrance.
    Published<bool> appeared{false};

    // Called by the grid, never by the model; none are skipped.
    std::function<void(GridCell)> onPress;
    std::function<void(GridCell)> onDrag;
    std::function<void()> onRelease;
};

}  // namespace pellucor
