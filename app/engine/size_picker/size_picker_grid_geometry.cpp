/*
 * Converts between cells, unit fractions and points for the size picker's grid. Drawing leaves
 * gaps between cells, while cellAt divides the whole area into equal bands, so a point in a gap
 * still belongs to a cell.
 */
#include "app/engine/size_picker/size_picker_grid_geometry.h"

#include <algorithm>

#include "layout/size_grid.h"

namespace pellucor {

// Six columns have five gaps: at 420 points wide, (420 - 20) / 6 is about 66.67.
double SizePickerGridGeometry::cellWidth() const { return (size.width - gap * (grid.columns - 1)) / grid.columns; }

double SizePickerGridGeometry::cellHeight() const { return (size.height - gap * (grid.rows - 1)) / grid.rows; }

Rect SizePickerGridGeometry::cellRect(GridCell cell) const {
    const double width = cellWidth(), height = cellHeight();
    return {cell.column * (width + gap), cell.row * (height + gap), width, height};
}

Rect SizePickerGridGeometry::selectionRect(const GridSelection& selection) const {
    // A step is a cell plus its gap, and the last gap is taken off again: two of those columns
    // span 2 * 70.67 - 4, about 137.33.
    const double stepX = cellWidth() + gap, stepY = cellHeight() + gap;
    return {selection.minColumn() * stepX, selection.minRow() * stepY, selection.columns() * stepX - gap,
            selection.rows() * stepY - gap};
}

Rect SizePickerGridGeometry::outlineRect(const Rect& unit) const {
    return {unit.origin.x * size.width, unit.origin.y * size.height,
            std::max(minimumOutline, unit.width() * size.width), std::max(minimumOutline, unit.height() * size.height)};
}

GridCell SizePickerGridGeometry::cellAt(Point point) const {
    // Dividing by at least 1 keeps a grid of zero size from dividing by zero.
    const Point unit{point.x / std::max(size.width, 1.0), point.y / std::max(size.height, 1.0)};
    return SizeGrid::cell(grid.columns, grid.rows, unit);
}

bool SizePickerGridGeometry::showsSizeText(Size plate) {
    return plate.width > sizeTextThreshold.width && plate.height > sizeTextThreshold.height;
}

}  // namespace pellucor
