#pragma once

// Where the size picker's grid draws its cells, its selection plate and the
// window's outline, and which cell a pointer position falls in. Points from
// the grid's top-left corner, y down; no gap along the outer edges.

#include <optional>

#include "layout/picker_grid.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct SizePickerGridGeometry {
    static constexpr double gap = 4;
    // An outline never shrinks below this on either side.
    static constexpr double minimumOutline = 8;
    // The plate shows its size text only when strictly larger than this.
    static constexpr Size sizeTextThreshold{54, 26};

    Size size;
    PickerGrid grid;

    double cellWidth() const;
    double cellHeight() const;
    Rect cellRect(GridCell cell) const;
    // Covers the gaps between its own cells and none outside them.
    Rect selectionRect(const GridSelection& selection) const;
    // `unit` is the window's place as fractions of the grid.
    Rect outlineRect(const Rect& unit) const;
    // The equal band of columns and rows a point falls in; a point beyond
    // an edge belongs to the edge cell.
    GridCell cellAt(Point point) const;
    static bool showsSizeText(Size plate);
};

}  // namespace pellucor
