/*
 * Draws the size picker's grid from the model and turns pointer input into cells. Each body builds
 * one SizePickerGridGeometry from the observed size and grid, uses it to place the cells, outline
 * and plate, and hands copies to the gesture and hover closures. A press runs through onPress,
 * onDrag and onRelease, with the `pressed` state marking whether onPress has been reported yet.
 * Selection changes come back only through the model, so the plate moves when the selection there
 * does.
 */
#include "app/engine/size_picker/size_picker_grid.h"

#include <string>
#include <vector>

#include "app/engine/size_picker/size_picker_grid_geometry.h"
#include "kit/ui/house.h"
#include "kit/ui/house_glass.h"

namespace pellucor {

using namespace platform::ui;

namespace {

constexpr double cellRadius = 7, plateRadius = 8;

View cellView(GridCell cell, const SizePickerGridGeometry& geometry, bool hovered) {
    // The view is sized first and then offset from the stack's top-left corner, which is where the
    // geometry measures from.
    const Rect place = geometry.cellRect(cell);
    Shape shape = RoundedRectangle(cellRadius);
    return fill(shape, hovered ? House::moduleHover() : House::moduleFill())
        .overlay(strokeBorder(shape, House::moduleRim(), 0.5))
        .frame(place.width(), place.height())
        .offset(place.minX(), place.minY())
        .id("cell " + std::to_string(cell.column) + "," + std::to_string(cell.row));
}

View outlineView(const Rect& place) {
    StrokeStyle dashed{.lineWidth = 1.2,
                       .lineCap = LineCap::butt,
                       .lineJoin = LineJoin::miter,
                       .miterLimit = 10,
                       .dash = {4, 3},
                       .dashPhase = 0};
    // The outline takes no hits, so a press on it still reaches the grid's own gesture; the plate
    // does the same.
    return strokeBorder(RoundedRectangle(plateRadius), House::inkSecondary().opacity(0.75), dashed)
        .frame(place.width(), place.height())
        .accessibilityIdentifier("window outline")
        .offset(place.minX(), place.minY())
        .allowsHitTesting(false);
}

View plateView(const Rect& place, const GridSelection& selection) {
    Shape shape = RoundedRectangle(plateRadius);
    std::vector<View> layers{fill(shape, House::accent().opacity(0.9)),
                             View(TopEdgeHighlight{shape, Color::white().opacity(0.35)}),
                             strokeBorder(shape, Color::white().opacity(0.55), 1)};
    // Small plates drop the text: one cell of a 24 by 24 grid at 360 by 200 is about 11 by 4.5
    // points, far below the threshold.
    const bool showsText = SizePickerGridGeometry::showsSizeText(place.size);
    // An empty view stands in for the text, so the plate has four layers either way.
    layers.push_back(showsText ? Text(selection.sizeTitle())
                                     .font(Font::system(12, Font::Weight::semibold))
                                     .monospacedDigit()
                                     .foregroundStyle(Color::white())
                                     .contentTransition(ContentTransition::numericText())
                               : EmptyView());
    return ZStack(Alignment::center(), std::move(layers))
        .frame(place.width(), place.height())
        .accessibilityIdentifier("selection plate")
        .shadow(House::accentShadow(), 6, 0, 3)
        .offset(place.minX(), place.minY())
        .allowsHitTesting(false);
}

}  // namespace

std::string SizePickerGrid::accessibilityLabel(const PickerGrid& grid) {
    return "Grid of " + std::to_string(grid.columns) + " columns and " + std::to_string(grid.rows) + " rows";
}

View SizePickerGrid::body() const {
    // Everything is read through observe, so that a change to any of these values draws the grid
    // again.
    const SizePickerGridGeometry geometry{observe(model->gridSize), observe(model->grid)};
    const GridSelection& selection = observe(model->selection);
    const std::optional<Rect>& window = observe(model->window);
    const std::optional<GridCell>& hovered = observe(model->hovered);
    const std::string& title = observe(model->title);

    // Order is depth: cells at the bottom, then the outline, then the plate over both.
    std::vector<View> layers;
    for (int row = 0; row < geometry.grid.rows; ++row)
        for (int column = 0; column < geometry.grid.columns; ++column) {
            const GridCell cell{column, row};
            layers.push_back(cellView(cell, geometry, hovered == cell));
        }
    // The outline's place in the list is filled even without a window, which keeps the plate at
    // the same index.
    layers.push_back(window ? outlineView(geometry.outlineRect(*window)) : EmptyView());
    layers.push_back(plateView(geometry.selectionRect(selection), selection));

    // The geometry this drawing used answers the pointer.
    auto self = *this;
    // A minimum distance of 0 makes a plain click count, without any movement.
    DragGesture press(0, CoordinateSpace::local);
    press.onChanged([self, geometry](const DragValue& value) {
        // There is no separate press event, so the first change stands for it. It reports the
        // start location, and the same change then goes on to onDrag: a click in the corner gives
        // press 0,0 and drag 0,0.
        if (!self.pressed.value()) {
            self.pressed.set(true);
            if (auto onPress = self.model->onPress) onPress(geometry.cellAt(value.startLocation));
        }
        // cellAt clamps, so a drag that leaves the grid keeps reporting the nearest edge cell.
        if (auto onDrag = self.model->onDrag) onDrag(geometry.cellAt(value.location));
    });
    press.onEnded([self](const DragValue&) {
        // Reset before the callback runs and whether or not one is set; otherwise the next press
        // would skip onPress.
        self.pressed.set(false);
        // Copied: a release that closes the picker clears the callbacks.
        if (auto onRelease = self.model->onRelease) onRelease();
    });
    // The hover closure holds its own shared pointer, keeping the model alive as long as the
    // closure.
    auto model = this->model;
    // The rectangular content shape below makes the gaps between cells answer the pointer too.
    return ZStack(Alignment::topLeading(), std::move(layers))
        .animation(PellucorMotion::quick(), hovered)
        .frame(geometry.size.width, geometry.size.height, Alignment::topLeading())
        .contentShape(Shape::rectangle())
        .gesture(press)
        .onContinuousHover([model, geometry](HoverPhase phase) {
            if (phase.kind == HoverPhaseKind::active)
                model->hovered.set(geometry.cellAt(phase.location));
            else
                model->hovered.set(std::nullopt);
        })
        .accessibilityElement(AccessibilityChildBehavior::ignore)
        .accessibilityLabel(accessibilityLabel(geometry.grid))
        .accessibilityValue(title);
}

}  // namespace pellucor
