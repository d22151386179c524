/*
 * Checks the size picker's grid in two layers. The geometry tests call SizePickerGridGeometry
 * directly with sizes and grids whose results can be worked out by hand. The view tests host a
 * SizePickerGrid through GridHost, send it mouse events and compare the recorded callbacks, the
 * drawn frames and the accessibility values. After changing the model they call host.update()
 * before looking at what is drawn.
 */
#include "app/engine/size_picker/size_picker_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine/size_picker/size_picker_grid_geometry.h"
#include "kit/ui/house.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

using namespace platform::ui;
using platform::VirtualMainLoop;

// The three grids are the usual 6 by 4, a dense one whose gaps take up much of the room, and a
// single cell with no gap at all. For the dense one, (360 - 23 * 4) / 24 is about 11.17.
TEST(SizePickerGridGeometry, CellsAndPlatesFillTheGridWithGapsOnlyBetweenCells) {
    struct Case {
        Size size;
        PickerGrid grid;
        double cellWidth, cellHeight;
    };
    const std::vector<Case> cases{
        {{420, 263}, {6, 4}, 66.67, 62.75},
        {{360, 200}, {24, 24}, 11.17, 4.5},
        {{100, 50}, {1, 1}, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid.title());
        const SizePickerGridGeometry geometry{c.size, c.grid};
        EXPECT_NEAR(geometry.cellWidth(), c.cellWidth, 0.005);
        EXPECT_NEAR(geometry.cellHeight(), c.cellHeight, 0.005);
        // The last cell has to end exactly at the grid's size, which shows that no gap is left
        // along the outer edges.
        const Rect last = geometry.cellRect({c.grid.columns - 1, c.grid.rows - 1});
        EXPECT_NEAR(last.maxX(), c.size.width, 1e-9);
        EXPECT_NEAR(last.maxY(), c.size.height, 1e-9);
        // A selection of everything must cover the same area as the grid itself.
        const Rect whole = geometry.selectionRect(GridSelection::whole(c.grid.columns, c.grid.rows));
        EXPECT_NEAR(whole.minX(), 0, 1e-9);
        EXPECT_NEAR(whole.minY(), 0, 1e-9);
        EXPECT_NEAR(whole.width(), c.size.width, 1e-9);
        EXPECT_NEAR(whole.height(), c.size.height, 1e-9);
    }
    // Two cells span the gap between them and nothing beyond; the anchor may
    // be either corner.
    const SizePickerGridGeometry standard{{420, 263}, {6, 4}};
    // The anchor is the right-hand cell here, so the plate's origin has to come from the smaller
    // column.
    const Rect two = standard.selectionRect({{2, 1}, {1, 1}});
    EXPECT_NEAR(two.minX(), standard.cellRect({1, 1}).minX(), 1e-9);
    EXPECT_NEAR(two.maxX(), standard.cellRect({2, 1}).maxX(), 1e-9);
    EXPECT_NEAR(two.height(), 62.75, 1e-9);
}

TEST(SizePickerGridGeometry, SizeTextOnlyOnPlatesStrictlyAbove54By26) {
    EXPECT_TRUE(SizePickerGridGeometry::showsSizeText({66.67, 62.75}));
    EXPECT_FALSE(SizePickerGridGeometry::showsSizeText({11.17, 4.5}));
    // Exactly 54 wide or exactly 26 high is still too small, however large the other side is.
    EXPECT_FALSE(SizePickerGridGeometry::showsSizeText({54, 100}));
    EXPECT_FALSE(SizePickerGridGeometry::showsSizeText({100, 26}));
    EXPECT_TRUE(SizePickerGridGeometry::showsSizeText({54.01, 26.01}));
    // On the dense grid a plate needs four columns (56.67) and four rows (30).
    const SizePickerGridGeometry dense{{360, 200}, {24, 24}};
    // Each of the first two plates fails on one side only: three columns give 3 * 15.17 - 4 = 41.5
    // in width, and three rows give 3 * 8.5 - 4 = 21.5 in height.
    EXPECT_FALSE(SizePickerGridGeometry::showsSizeText(dense.selectionRect({{0, 0}, {2, 3}}).size));
    EXPECT_FALSE(SizePickerGridGeometry::showsSizeText(dense.selectionRect({{0, 0}, {3, 2}}).size));
    EXPECT_TRUE(SizePickerGridGeometry::showsSizeText(dense.selectionRect({{0, 0}, {3, 3}}).size));
}

TEST(SizePickerGridGeometry, OutlineKeepsEightPointsAtLeast) {
    const SizePickerGridGeometry geometry{{420, 263}, {6, 4}};
    EXPECT_EQ(geometry.outlineRect({0.5, 0.25, 0.5, 0.5}), Rect(210, 65.75, 210, 131.5));
    // The width would be 0.42 and the height 0, so both are raised to 8; the origin stays where
    // the fractions put it.
    EXPECT_EQ(geometry.outlineRect({0.1, 0.1, 0.001, 0.0}), Rect(42, 26.3, 8, 8));
}

// Bands here are 420 / 6 = 70 wide and 263 / 4 = 65.75 high, unlike the cells, which are 66.67 by
// 62.75.
TEST(SizePickerGridGeometry, PointsFallInEqualBandsAndEdgeCellsBeyond) {
    const SizePickerGridGeometry geometry{{420, 263}, {6, 4}};
    struct Case {
        Point point;
        GridCell cell;
    };
    const std::vector<Case> cases{
        {{0, 0}, {0, 0}},       {{69, 64}, {0, 0}},  // in the gap after the first cell, still its band
        {{70.1, 65.8}, {1, 1}},                      // just past a band's edge
        {{420, 263}, {5, 3}},                        // exactly on the right and bottom edges
        {{-50, 1000}, {0, 3}},  {{5000, -5}, {5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(geometry.cellAt(c.point), c.cell);
    }
    // A grid that reports no size still answers a cell.
    EXPECT_EQ((SizePickerGridGeometry{{0, 0}, {6, 4}}.cellAt({0.5, 0.9})), (GridCell{3, 3}));
}

// A hosted grid with its model and a log of its callbacks. Member order matters: the host's
// initialiser uses the model, and the loop is built before the host and destroyed after it.
struct GridHost {
    VirtualMainLoop loop;
    std::shared_ptr<SizePickerModel> model = std::make_shared<SizePickerModel>();
    std::vector<std::string> calls;
    ViewHost host{View(SizePickerGrid{model})};

    // Separate from construction, so that a test can also press a grid that has no callbacks.
    void listen() {
        model->onPress = [this](GridCell c) { calls.push_back(describe("press", c)); };
        model->onDrag = [this](GridCell c) { calls.push_back(describe("drag", c)); };
        model->onRelease = [this] { calls.push_back("release"); };
    }
    static std::string describe(const char* what, GridCell c) {
        return std::string(what) + " " + std::to_string(c.column) + "," + std::to_string(c.row);
    }
};

// Even a click without movement gives a drag, because the change that reports the press goes on to
// report its cell as dragged.
TEST(SizePickerGrid, APressReportsPressThenDragOnTheSameCellThenRelease) {
    GridHost grid;
    grid.listen();
    grid.host.update();
    EXPECT_EQ(grid.host.size(), Size(420, 263));
    // On the plate over the top-left cell: the plate takes no press.
    grid.host.mouseDown({20, 20});
    grid.host.mouseUp({20, 20});
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"press 0,0", "drag 0,0", "release"}));

    grid.calls.clear();
    grid.host.mouseDown({100, 100});
    grid.host.mouseDragged({250, 120});
    grid.host.mouseDragged({9000, 9000});
    grid.host.mouseUp({9000, 9000});
    // 250 / 70 falls in column 3 and 120 / 65.75 in row 1; the point far outside is held to the
    // last cell, 5,3. Letting go there adds no further drag.
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"press 1,1", "drag 1,1", "drag 3,1", "drag 5,3", "release"}));
}

// The pressed state must be set and cleared even when nobody listens.
TEST(SizePickerGrid, WithoutCallbacksAPressCallsNothingAndHoverStillFollows) {
    GridHost grid;
    grid.host.update();
    grid.host.mouseDown({100, 100});
    grid.host.mouseUp({100, 100});
    EXPECT_TRUE(grid.calls.empty());
    // The press left no mark: the next one reports its own press.
    grid.listen();
    grid.host.mouseDown({300, 10});
    grid.host.mouseUp({300, 10});
    // Only the first entry matters: had the silent press left its state set, this would be a drag.
    EXPECT_EQ(grid.calls.front(), "press 4,0");

    grid.host.mouseMoved({130, 200});
    // 130 / 70 gives column 1 and 200 / 65.75, just over 3, gives row 3.
    EXPECT_EQ(*grid.model->hovered, (GridCell{1, 3}));
    grid.host.update();
    grid.host.mouseExited();
    EXPECT_FALSE(grid.model->hovered->has_value());
}

TEST(SizePickerGrid, DrawsTheOutlineOnlyWithAWindowAndTheSizeTextOnlyWithRoom) {
    GridHost grid;
    grid.host.update();
    EXPECT_FALSE(grid.host.findIdentifier("window outline"));
    // The model's initial selection is one cell, and at 66.67 by 62.75 its plate has room for the
    // text.
    EXPECT_TRUE(grid.host.findText("1 × 1"));

    grid.model->window.set(Rect{0.5, 0, 0.5, 1});
    grid.model->selection.set(GridSelection::whole(6, 4));
    grid.host.update();
    // The right half as unit fractions becomes x 210 and width 210 in a 420 point grid.
    EXPECT_EQ(grid.host.findIdentifier("window outline").presentedFrame(), Rect(210, 0, 210, 263));
    EXPECT_EQ(grid.host.findIdentifier("selection plate").presentedFrame(), Rect(0, 0, 420, 263));
    EXPECT_TRUE(grid.host.findText("6 × 4"));

    grid.model->grid.set(PickerGrid(24, 24));
    grid.model->gridSize.set(Size{360, 200});
    // One cell again, now about 11 by 4.5 points, so the text has to go.
    grid.model->selection.set(GridSelection(GridCell{2, 2}));
    grid.host.update();
    EXPECT_FALSE(grid.host.findText("1 × 1"));
}

// The cells are hidden from accessibility; the label comes from the grid's dimensions and the
// value from the model's title.
TEST(SizePickerGrid, ReadsAsOneElementNamingTheGridWithThePickAsValue) {
    GridHost grid;
    grid.model->title.set("Left Half");
    grid.host.update();
    NodeRef element = grid.host.findLabel("Grid of 6 columns and 4 rows");
    ASSERT_TRUE(element);
    EXPECT_EQ(element.accessibilityValue(), "Left Half");
    EXPECT_EQ(SizePickerGrid::accessibilityLabel(PickerGrid(3, 2)), "Grid of 3 columns and 2 rows");
}

}  // namespace
}  // namespace pellucor
