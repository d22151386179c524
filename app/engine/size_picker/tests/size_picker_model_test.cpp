/*
 * Pins down what a newly built picker model holds before anything sets it: a 6 by 4 grid of 420 ×
 * 263 points, the top-left cell selected, no window, bundle or hovered cell, and no gesture
 * handlers.
 */
#include "app/engine/size_picker/size_picker_model.h"

#include <gtest/gtest.h>

namespace pellucor {
namespace {

TEST(SizePickerModel, StartsAsTheStandardGridWithTheTopLeftCellAndNothingElse) {
    SizePickerModel model;
    EXPECT_EQ(*model.grid, PickerGrid(6, 4));
    EXPECT_EQ(*model.gridSize, Size(420, 263));
    EXPECT_EQ(*model.selection, GridSelection(GridCell{0, 0}));
    EXPECT_EQ(*model.title, "");
    EXPECT_FALSE(*model.isAction);
    EXPECT_FALSE(model.window->has_value());
    EXPECT_FALSE(model.windowTitle->has_value());
    EXPECT_FALSE(model.bundleID->has_value());
    EXPECT_FALSE(model.hovered->has_value());
    EXPECT_FALSE(*model.appeared);
    EXPECT_FALSE(model.onPress || model.onDrag || model.onRelease);
}

}  // namespace
}  // namespace pellucor
