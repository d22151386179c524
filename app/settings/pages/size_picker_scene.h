#pragma once

// The picture on the size picker's settings page: a small screen cut by
// dashed lines into the chosen grid's cells, with a sample pick drawn as a
// window and named the way the size picker names it. The lines and the pick
// use the same oriented grid, so the window's edges fall on the lines.

#include <string>

#include "layout/picker_grid.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/shape.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SizePickerScene {
    struct Sample {
        // Unit rectangle, from the top left.
        Rect place;
        std::string title;
    };

    PickerGrid grid;
    double aspect = 1.6;

    // The left two-thirds of the columns (at least one), every row, picked on
    // a pretend screen 1600 points wide.
    static Sample sample(const PickerGrid& grid, double aspect);
    // The grid's inner lines for a drawing of `size`, below the menu-bar band.
    static platform::ui::Path gridLines(const PickerGrid& grid, double aspect, Size size);

    platform::ui::View body() const;
};

}  // namespace pellucor
