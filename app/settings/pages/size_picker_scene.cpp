/*
 * Draws the size picker's grid over a small screen with one sample pick. Both the pick and the
 * lines orient the grid against the same pretend screen, built from the aspect ratio, so they
 * agree on the number of columns and rows. The pick is worked out in that screen's points and then
 * scaled to a unit rectangle, while the lines are laid out directly in the drawing's size.
 */
#include "app/settings/pages/size_picker_scene.h"

#include <algorithm>
#include <cmath>

#include "app/components/screen_scene.h"
#include "kit/ui/house.h"
#include "layout/size_grid.h"

namespace pellucor {

using namespace platform::ui;

namespace {

constexpr double pretendWidth = 1600;

double pretendHeight(double aspect) {
    // NaN needs its own test, because std::max(0.1, NaN) gives 0.1. An aspect of 1.6 makes the
    // screen 1000 points high; the floor of 0.1 keeps zero and negative values from breaking the
    // division and caps the height at 16000.
    const double safe = std::isnan(aspect) ? 1.6 : std::max(0.1, aspect);
    return std::round(pretendWidth / safe);
}

PickerGrid orientedGrid(const PickerGrid& grid, double aspect) {
    return grid.oriented(Rect(0, 0, pretendWidth, pretendHeight(aspect)));
}

}  // namespace

SizePickerScene::Sample SizePickerScene::sample(const PickerGrid& grid, double aspect) {
    const double h = pretendHeight(aspect);
    const Rect frame(0, 0, pretendWidth, h);
    const SnapScreen screen{.id = "sample", .frame = frame, .visibleFrame = frame};
    const PickerGrid g = grid.oriented(frame);
    // Integer division rounds down: 6 columns give 4, 4 give 2, and a single column gives 0, which
    // is raised to 1 so the selection is not empty.
    const int c = std::max(1, g.columns * 2 / 3);
    const GridSelection selection({0, 0}, {c - 1, g.rows - 1});
    const SnapSettings settings{.gap = 0, .almostMaximizeShare = 0.9, .sizeStep = 30};
    const auto pick = SizeGrid::pick(selection, grid, frame, {screen}, 0, std::nullopt, true, settings);
    // With no pick the sample fills the whole screen and takes its title from the selection.
    if (!pick) return {Rect(0, 0, 1, 1), selection.sizeTitle()};
    const Rect& r = pick->rect;
    // The pick's y runs upwards and the drawing's downwards, so the top is measured from maxY. On
    // a height of 1000, a rectangle from 250 to 1000 gets top 0 and height 0.75.
    return {Rect(r.minX() / pretendWidth, (h - r.maxY()) / h, r.width() / pretendWidth, r.height() / h), pick->title};
}

Path SizePickerScene::gridLines(const PickerGrid& grid, double aspect, Size size) {
    const PickerGrid g = orientedGrid(grid, aspect);
    const double W = size.width, H = size.height;
    const double top = std::max(6.0, 0.035 * H);
    Path path;
    for (int i = 1; i < g.columns; ++i) {
        // The half point centres a one-point line within a point instead of across two. With a
        // width of 300 and 6 columns the first line is at 50.5.
        const double x = std::round(i * W / g.columns) + 0.5;
        path.move({x, top}).line({x, H});
    }
    for (int j = 1; j < g.rows; ++j) {
        const double y = std::round(j * (H - top) / g.rows + top) + 0.5;
        path.move({0, y}).line({W, y});
    }
    return path;
}

View SizePickerScene::body() const {
    const Sample picked = sample(grid, aspect);
    const PickerGrid chosen = grid;
    const double ratio = aspect;
    const StrokeStyle dashed{.lineWidth = 1,
                             .lineCap = LineCap::butt,
                             .lineJoin = LineJoin::miter,
                             .miterLimit = 10,
                             .dash = {3, 3},
                             .dashPhase = 0};
    View lines = stroke(Shape::path([chosen, ratio](Rect bounds) {
                            Path path = gridLines(chosen, ratio, bounds.size);
                            // The grid lines start from a zero origin, so they are moved to where
                            // the shape's bounds lie.
                            for (Path::Element& element : path.elements)
                                for (Point& point : element.points)
                                    point = {point.x + bounds.minX(), point.y + bounds.minY()};
                            return path;
                        }),
                        Color::white().opacity(0.42), dashed)
                     .allowsHitTesting(false);
    return View(ScreenScene{{picked.place}, aspect, picked.title, std::nullopt, std::nullopt, 10, 14})
        .overlay(lines)
        .aspectRatio(aspect)
        .animation(PellucorMotion::standard(), grid);
}

}  // namespace pellucor
