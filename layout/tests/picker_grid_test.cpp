/*
 * Checks the picker's grid size, the block of cells selected in it and the arrow keys that move
 * that block. Grid sizes come from storage text, which is parsed strictly, from the constructor,
 * which clamps, or from JSON, which keeps the numbers as they are. A selection is held as two
 * corner cells, an anchor and a moving end, so its extent is worked out from the smaller and
 * larger of each coordinate.
 */
#include "layout/picker_grid.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pellucor {
namespace {

TEST(PickerGrid, ParsesStorageTexts) {
    struct Case {
        const char* text;
        std::optional<PickerGrid> grid;
    };
    // Text is split at x, X or the multiplication sign, pieces that are not whole numbers drop
    // out, and exactly two numbers must remain. "6xax4" thus loses "a" and reads as 6 by 4, while
    // "6x4.0" is left with just the 6. Values out of range are refused here, not clamped.
    const Case cases[] = {
        {"8x6", PickerGrid(8, 6)},
        {"8 x 6", PickerGrid(8, 6)},
        {"8\u00d76", PickerGrid(8, 6)},
        {"8 \u00d7 6", PickerGrid(8, 6)},
        {"8X6", PickerGrid(8, 6)},
        {"x6x4x", PickerGrid(6, 4)},
        {"6xax4", PickerGrid(6, 4)},
        {"6xx4", PickerGrid(6, 4)},
        {"+6x4", PickerGrid(6, 4)},
        {"24x1", PickerGrid(24, 1)},
        {"0x4", std::nullopt},
        {"25x4", std::nullopt},
        {"-6x4", std::nullopt},
        {"6x4x2", std::nullopt},
        {"6", std::nullopt},
        {"", std::nullopt},
        {"6\tx4", std::nullopt},
        {"6x4.0", std::nullopt},
        // A long run of digits is still a number: three numbers, so none.
        {"6x99999999999999999999x4", std::nullopt},
        {"6x4x2147483648", std::nullopt},
        {"99999999999999999999x4", std::nullopt},
        {"-0x4", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerGrid::fromStorageValue(c.text), c.grid) << c.text;
}

TEST(PickerGrid, TextsChoicesAndClamping) {
    EXPECT_EQ(PickerGrid::standard().storageValue(), "6x4");
    EXPECT_EQ(PickerGrid::standard().title(), "6 \u00d7 4");
    // The constructor pulls 30 columns down to 24 and 0 rows up to 1, where parsing would refuse
    // them.
    EXPECT_EQ(PickerGrid(30, 0), PickerGrid(24, 1));
    EXPECT_EQ(PickerGrid(12, 8).cellCount(), 96);
    EXPECT_EQ(PickerGrid::choices(),
              (std::vector<PickerGrid>{PickerGrid(4, 3), PickerGrid(6, 4), PickerGrid(8, 6), PickerGrid(12, 8)}));
    for (const PickerGrid& g : PickerGrid::choices())
        EXPECT_EQ(PickerGrid::fromStorageValue(g.storageValue()), g);
}

TEST(PickerGrid, OrientedSwapsForTallAreas) {
    const Rect tall(0, 0, 1080, 1920), square(0, 0, 1000, 1000), wide(0, 0, 1920, 1080);
    EXPECT_EQ(PickerGrid(6, 4).oriented(tall), PickerGrid(4, 6));
    EXPECT_EQ(PickerGrid(6, 4).oriented(square), PickerGrid(6, 4));
    PickerGrid big;
    big.columns = 30;  // as decoded, unclamped
    // Swapping goes through the clamp: 30 columns become 30 rows and then 24. The wide area needs
    // no swap, so 30 survives below.
    EXPECT_EQ(big.oriented(tall), PickerGrid(4, 24));
    EXPECT_EQ(big.oriented(wide).columns, 30);
}

// Reading JSON bypasses the clamp, so code that uses a decoded grid can meet sizes above 24.
TEST(PickerGrid, JsonKeepsValuesUnclamped) {
    const auto grid = nlohmann::json::parse(R"({"columns": 30, "rows": 4})").get<PickerGrid>();
    EXPECT_EQ(grid.columns, 30);
    EXPECT_EQ(nlohmann::json(PickerGrid(8, 6)), nlohmann::json::parse(R"({"columns": 8, "rows": 6})"));
    EXPECT_THROW((void)nlohmann::json::parse(R"({"columns": 8})").get<PickerGrid>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"columns": 8, "rows": 1.5})").get<PickerGrid>(),
                 nlohmann::json::exception);
}

TEST(GridSelection, ShapeAndContainment) {
    // The corners may come in any order. Columns 2 to 4 and rows 1 to 3 are both inclusive, giving
    // 3 by 3.
    const GridSelection s({4, 3}, {2, 1});
    EXPECT_EQ(s.minColumn(), 2);
    EXPECT_EQ(s.maxRow(), 3);
    EXPECT_EQ(s.columns(), 3);
    EXPECT_EQ(s.rows(), 3);
    EXPECT_EQ(GridSelection({0, 0}, {2, 1}).sizeTitle(), "3 \u00d7 2");
    EXPECT_TRUE(s.contains({3, 2}));
    EXPECT_TRUE(s.contains({2, 3}));
    EXPECT_FALSE(s.contains({1, 2}));
    EXPECT_EQ(GridSelection::whole(6, 4), GridSelection({0, 0}, {5, 3}));
    // Each corner is clamped on its own to columns 0 to 5 and rows 0 to 3, and the two are not
    // reordered.
    EXPECT_EQ(GridSelection({-3, 9}, {7, -1}).clamped(6, 4), GridSelection({0, 3}, {5, 0}));
}

TEST(GridSelection, KeyboardMovesAndExtensions) {
    struct Case {
        const char* name;
        GridSelection start;
        GridKey key;
        bool extend;
        GridSelection expected;
    };
    const GridSelection block({0, 0}, {1, 1});
    // Moving shifts both corners, or neither if the block would leave the grid, so its size is
    // kept. Extending shifts the second corner and leaves the anchor: from (2, 2) up gives rows 1
    // to 2. In the last case the block touches column 0 but its moving corner is at column 1, so
    // it still shrinks to one column.
    const Case cases[] = {
        {"left at column 0 stays", block, GridKey::left, false, block},
        {"up from row 0 stays", block, GridKey::up, false, block},
        {"down keeps the size", block, GridKey::down, false, GridSelection({0, 1}, {1, 2})},
        {"right keeps the size", block, GridKey::right, false, GridSelection({1, 0}, {2, 1})},
        {"down at the last row stays", GridSelection({2, 2}, {3, 3}), GridKey::down, false,
         GridSelection({2, 2}, {3, 3})},
        {"whole grid cannot move", GridSelection::whole(6, 4), GridKey::right, false, GridSelection::whole(6, 4)},
        {"extend right", block, GridKey::right, true, GridSelection({0, 0}, {2, 1})},
        {"extend right at the last column", GridSelection({3, 0}, {5, 0}), GridKey::right, true,
         GridSelection({3, 0}, {5, 0})},
        {"extend up past the anchor", GridSelection({2, 2}, {2, 2}), GridKey::up, true, GridSelection({2, 2}, {2, 1})},
        {"extend left at column 0", block, GridKey::left, true, GridSelection({0, 0}, {0, 1})},
    };
    for (const Case& c : cases) {
        const GridSelection got = c.extend ? c.start.extended(c.key, 6, 4) : c.start.moved(c.key, 6, 4);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(GridKey, RawValues) {
    EXPECT_EQ(GridKey::fromRawValue("up"), GridKey(GridKey::up));
    EXPECT_FALSE(GridKey::fromRawValue("Up"));
    EXPECT_EQ(GridKey(GridKey::down).rawValue(), "down");
}

}  // namespace
}  // namespace pellucor
