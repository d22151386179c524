/*
 * Converts between points, windows and cells of a grid laid over a screen's usable area, and turns
 * a chosen block of cells into a window frame. Cells are counted from the top-left while
 * rectangles have y up, so vertical values are flipped on the way in and out. pick() ties it
 * together: it clamps the selection, gets the cells' rectangle, looks for a window action that
 * yields the same rectangle, and otherwise applies gaps and size limits itself.
 */
#include "layout/size_grid.h"

#include <algorithm>
#include <cmath>

#include "layout/snap_calculator.h"
#include "layout/snap_geometry.h"
#include "layout/snap_request.h"

namespace pellucor::SizeGrid {

namespace {

// floor or round, clamped into 0 to count − 1 before it becomes an integer so
// that no huge value overflows the conversion.
int indexIn(double value, int count) {
    // Keeps the upper bound at 0 or more, because std::clamp needs ordered bounds. NaN would pass
    // through the clamp, so callers must rule it out first.
    const double last = std::max(count - 1, 0);
    return static_cast<int>(std::clamp(value, 0.0, last));
}

// Position of grid line k of n. Inner lines are rounded and depend only on k, so neighbouring
// blocks meet exactly, while outer lines stay unrounded. A length of 1000 from 0 in 3 parts gives
// 0, 333, 667 and 1000.
double edge(int k, int n, double start, double length) {
    if (k <= 0) return start;
    if (k >= n) return start + length;
    return std::round(start + length * k / n);
}

bool near(double a, double b) { return std::fabs(a - b) <= matchTolerance; }

bool matches(const Rect& a, const Rect& b) {
    return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.width(), b.width()) &&
           near(a.height(), b.height());
}

}  // namespace

const std::vector<WindowAction>& pickableActions() {
    static const std::vector<WindowAction> actions = [] {
        std::vector<WindowAction> list;
        for (WindowAction a : WindowAction::allCases())
            if (a.ordinal() <= WindowAction(WindowAction::almostMaximize).ordinal()) list.push_back(a);
        return list;
    }();
    return actions;
}

GridCell cell(int columns, int rows, Point unit) {
    // NaN must not reach indexIn(), so such points fall back to the default cell. Finite ones are
    // clamped: with 6 columns, x 0.5 gives column 3, and x 1 gives 6, which becomes 5.
    if (!std::isfinite(unit.x) || !std::isfinite(unit.y)) return {};
    return {indexIn(std::floor(columns * unit.x), columns), indexIn(std::floor(rows * unit.y), rows)};
}

GridCell cell(int columns, int rows, Point point, const Rect& r) {
    if (!(r.width() > 0) || !(r.height() > 0)) return {};
    return cell(columns, rows, {(point.x - r.minX()) / r.width(), (r.maxY() - point.y) / r.height()});
}

GridSelection selection(int columns, int rows, const Rect& window, const Rect& usable) {
    if (!(usable.width() > 0) || !(usable.height() > 0) || window.isNull() || columns < 1 || rows < 1) return {};
    const double w = usable.width() / columns, h = usable.height() / rows;
    const double left = std::round((window.minX() - usable.minX()) / w);
    const double right = std::round((window.maxX() - usable.minX()) / w);
    const double top = std::round((usable.maxY() - window.maxY()) / h);
    const double bottom = std::round((usable.maxY() - window.minY()) / h);
    // One test covers all four values, since a NaN or an infinity in any of them makes the sum
    // non-finite.
    if (!std::isfinite(left + right + top + bottom)) return {};
    const int anchorColumn = indexIn(left, columns), anchorRow = indexIn(top, rows);
    // The right line is where the next column starts, hence the minus 1. The maximum keeps a
    // narrow window, whose two edges round to the same line, at one cell.
    const int activeColumn = indexIn(std::max(right - 1, double(anchorColumn)), columns);
    const int activeRow = indexIn(std::max(bottom - 1, double(anchorRow)), rows);
    return {{anchorColumn, anchorRow}, {activeColumn, activeRow}};
}

Rect rect(const GridSelection& selection, int columns, int rows, const Rect& in) {
    const GridSelection s = selection.clamped(columns, rows);
    const double x = in.minX(), y = in.minY(), top = in.maxY(), w = in.width(), h = in.height();
    const double x0 = edge(s.minColumn(), columns, x, w), x1 = edge(s.maxColumn() + 1, columns, x, w);
    // Distances of the selection's top and bottom edges below the top.
    const double a = edge(s.minRow(), rows, y, h) - y, b = edge(s.maxRow() + 1, rows, y, h) - y;
    // Rows count down from the top, so the distances are taken off the top edge. With 2 rows in a
    // height of 900 from 0, row 0 has a = 0 and b = 450, giving y 450 and height 450.
    return Rect(x0, top - b, x1 - x0, b - a);
}

std::optional<GridPick> pick(const GridSelection& selection, const PickerGrid& grid, const Rect& window,
                             const std::vector<SnapScreen>& screens, int screenIndex,
                             const std::optional<SizeLimits>& limits, bool resizable, const SnapSettings& settings) {
    if (screenIndex < 0 || static_cast<std::size_t>(screenIndex) >= screens.size()) return std::nullopt;
    const Rect usable = screens[static_cast<std::size_t>(screenIndex)].usableFrame();
    // The oriented grid may differ from the one passed in, so everything below uses g and the
    // selection clamped to it.
    const PickerGrid g = grid.oriented(usable);
    const GridSelection s = selection.clamped(g.columns, g.rows);
    const Rect cells = rect(s, g.columns, g.rows, usable);

    // The cells' rectangle has no gaps yet, so actions are probed without a gap, and also without
    // size limits, to compare like with like.
    SnapSettings gapless = settings;
    gapless.gap = 0;
    SnapRequest request{WindowAction::leftHalf, window,       screens, screenIndex, std::nullopt,
                        std::nullopt,           std::nullopt, true,    gapless};
    for (WindowAction action : pickableActions()) {
        request.action = action;
        auto probe = SnapCalculator::calculate(request);
        if (!probe || !matches(probe->calculated, cells)) continue;
        // The action matches, so it is calculated again with the window's real limits and
        // settings.
        request.limits = limits;
        request.resizable = resizable;
        request.settings = settings;
        if (auto result = SnapCalculator::calculate(request))
            return GridPick{s,
                            result->rect,
                            result->calculated,
                            result->action,
                            result->subAction,
                            std::string(result->title()),
                            screenIndex,
                            result->bounds};
        // A matching action that gives no result under the real settings ends the search, and the
        // pick goes on as a plain grid pick.
        break;
    }

    const double gap = settings.gap;
    Rect gapped = cells;
    if (gap > 0) {
        // Only edges that face other cells are listed. The left column of a two-column grid lists
        // its right edge but not its left.
        GapEdges inner;
        if (s.minColumn() > 0) inner.insert(GapEdges::left);
        if (s.maxColumn() < g.columns - 1) inner.insert(GapEdges::right);
        if (s.minRow() > 0) inner.insert(GapEdges::top);
        if (s.maxRow() < g.rows - 1) inner.insert(GapEdges::bottom);
        gapped = SnapGeometry::applyGaps(cells, GapDimension::both, inner, gap);
        // Cells too small for the gap leave nothing to place a window in.
        if (gapped.isNull()) return std::nullopt;
    }
    const Rect fitted = SnapCalculator::fit(gapped, window, limits, !resizable, usable, gap);
    return GridPick{s, fitted, gapped, std::nullopt, std::nullopt, s.sizeTitle(), screenIndex, usable};
}

}  // namespace pellucor::SizeGrid
