/*
 * Runs one set of checks over many enumeration types that share the same interface of ordinals,
 * raw texts and a case list. The typed suite covers what must hold for each listed type, and the
 * plain test at the end covers raw texts that differ from the constant names, or are needed at
 * compile time.
 */
#include "layout/raw_value_enum.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>

#include "layout/access_grant_watch.h"
#include "layout/mac_tiling_handover.h"
#include "layout/picker_grid.h"
#include "layout/repeat_mode.h"
#include "layout/shortcut_target.h"
#include "layout/snap_area_layout.h"
#include "layout/snap_screen.h"
#include "layout/sub_action.h"
#include "layout/todo_strip.h"
#include "layout/window_action.h"
#include "layout/window_rules.h"

namespace pellucor {
namespace {

template <typename T>
class RawValueEnumTest : public ::testing::Test {};

using Enumerations =
    ::testing::Types<AccessGrantWatch::Decision, MacTilingKey, MacTilingSavedValue, GridKey, RepeatMode, TodoCommand,
                     SnapDirectional, ScreenOrientation, CompoundSnapArea, StageStrip::Side, VeskStrip::Edge, SubAction,
                     TodoStrip::Side, WindowAction, WindowAction::Group, SnapRefusal>;
// A new enumeration gets these checks once it is added to the type list above.
TYPED_TEST_SUITE(RawValueEnumTest, Enumerations);

TYPED_TEST(RawValueEnumTest, EveryCaseRoundTripsThroughItsText) {
    std::unordered_set<TypeParam> seen;
    int ordinal = 0;
    for (TypeParam value : TypeParam::allCases()) {
        // Ordinals must count up from 0 in the order of the case list.
        EXPECT_EQ(value.ordinal(), ordinal++);
        EXPECT_EQ(TypeParam::fromRawValue(value.rawValue()), value) << value;
        std::ostringstream printed;
        printed << value;
        EXPECT_EQ(printed.str(), value.rawValue());
        seen.insert(value);
    }
    // A case listed twice would be stored once and leave the set smaller than the table of texts.
    EXPECT_EQ(seen.size(), TypeParam::rawValues.size());

    // Matching is exact: no other case, no padding, no empty text.
    const std::string first(TypeParam::allCases().front().rawValue());
    // The last entry is one NUL character, given with its length because a plain literal would end
    // there and yield an empty string.
    for (const std::string& text : {std::string(), first + " ", " " + first, first + "x", std::string("\0", 1)})
        EXPECT_EQ(TypeParam::fromRawValue(text), std::nullopt) << text;
}

TEST(RawValueEnum, RawValuesNeedNotBeTheCaseNames) {
    EXPECT_EQ(MacTilingKey(MacTilingKey::topEdgeDrag).rawValue(), "EnableTopTilingByEdgeDrag");
    EXPECT_EQ(MacTilingKey::fromRawValue("topEdgeDrag"), std::nullopt);
    EXPECT_EQ(SubAction::fromRawValue("bottomRightTwoSixthsPortrait"), SubAction::bottomRightTwoSixthsPortrait);
    // Evaluated by the compiler, so the build breaks if rawValue stops being usable in constant
    // expressions.
    static_assert(WindowAction(WindowAction::previousDisplay).rawValue() == "previousDisplay");
}

}  // namespace
}  // namespace pellucor
