/*
 * Names each concrete placement once as an enum case and once as the text it is stored under, and
 * wraps the two in a small value class. The raw value table ties case to text and also sets the
 * count, which sizes the table of titles and edges in the source file. A new case therefore needs
 * an entry in the enum, in the raw values and in that table, at the same position. JSON reading
 * and writing go through the serializer at the end, which uses the text and not the number.
 */
#pragma once

// The concrete placements a window action lands on (which third, which
// fourth, which sixth), which the calculator steps through when a shortcut
// is pressed again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "layout/raw_value_enum.h"
#include "layout/window_action.h"

namespace pellucor {

// The order matters: the table of titles and edges follows it, from leftThird in row 0 to
// bottomRightTwoSixthsPortrait in row 45. "Vertical" means an upright strip with neighbours left
// and right, "Horizontal" a lying one with neighbours above and below. Landscape sixths stand
// three across and two down, portrait sixths two across and three down, so the two have separate
// cases even where their titles agree.
enum class SubActionCase : std::uint8_t {
    leftThird,
    centerVerticalThird,
    rightThird,
    leftTwoThirds,
    rightTwoThirds,
    topThird,
    centerHorizontalThird,
    bottomThird,
    topTwoThirds,
    bottomTwoThirds,
    leftFourth,
    centerLeftFourth,
    centerRightFourth,
    rightFourth,
    topFourth,
    centerTopFourth,
    centerBottomFourth,
    bottomFourth,
    rightThreeFourths,
    bottomThreeFourths,
    leftThreeFourths,
    topThreeFourths,
    centerVerticalThreeFourths,
    centerHorizontalThreeFourths,
    centerVerticalHalf,
    centerHorizontalHalf,
    topLeftSixthLandscape,
    topCenterSixthLandscape,
    topRightSixthLandscape,
    bottomLeftSixthLandscape,
    bottomCenterSixthLandscape,
    bottomRightSixthLandscape,
    topLeftSixthPortrait,
    topRightSixthPortrait,
    leftCenterSixthPortrait,
    rightCenterSixthPortrait,
    bottomLeftSixthPortrait,
    bottomRightSixthPortrait,
    topLeftTwoSixthsLandscape,
    topLeftTwoSixthsPortrait,
    topRightTwoSixthsLandscape,
    topRightTwoSixthsPortrait,
    bottomLeftTwoSixthsLandscape,
    bottomLeftTwoSixthsPortrait,
    bottomRightTwoSixthsLandscape,
    bottomRightTwoSixthsPortrait,
};

// Bringing the cases into the class with `using enum` allows SubAction::leftThird, and lets the
// table below name them without a prefix.
class SubAction : public RawValueEnum<SubAction, SubActionCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SubActionCase;
    // These texts are what stored documents hold, so changing one makes values already written
    // under the old text unreadable. The case can be renamed freely as long as its text stays.
    static constexpr auto rawValues = rawValueTable<SubActionCase>({
        {leftThird, "leftThird"},
        {centerVerticalThird, "centerVerticalThird"},
        {rightThird, "rightThird"},
        {leftTwoThirds, "leftTwoThirds"},
        {rightTwoThirds, "rightTwoThirds"},
        {topThird, "topThird"},
        {centerHorizontalThird, "centerHorizontalThird"},
        {bottomThird, "bottomThird"},
        {topTwoThirds, "topTwoThirds"},
        {bottomTwoThirds, "bottomTwoThirds"},
        {leftFourth, "leftFourth"},
        {centerLeftFourth, "centerLeftFourth"},
        {centerRightFourth, "centerRightFourth"},
        {rightFourth, "rightFourth"},
        {topFourth, "topFourth"},
        {centerTopFourth, "centerTopFourth"},
        {centerBottomFourth, "centerBottomFourth"},
        {bottomFourth, "bottomFourth"},
        {rightThreeFourths, "rightThreeFourths"},
        {bottomThreeFourths, "bottomThreeFourths"},
        {leftThreeFourths, "leftThreeFourths"},
        {topThreeFourths, "topThreeFourths"},
        {centerVerticalThreeFourths, "centerVerticalThreeFourths"},
        {centerHorizontalThreeFourths, "centerHorizontalThreeFourths"},
        {centerVerticalHalf, "centerVerticalHalf"},
        {centerHorizontalHalf, "centerHorizontalHalf"},
        {topLeftSixthLandscape, "topLeftSixthLandscape"},
        {topCenterSixthLandscape, "topCenterSixthLandscape"},
        {topRightSixthLandscape, "topRightSixthLandscape"},
        {bottomLeftSixthLandscape, "bottomLeftSixthLandscape"},
        {bottomCenterSixthLandscape, "bottomCenterSixthLandscape"},
        {bottomRightSixthLandscape, "bottomRightSixthLandscape"},
        {topLeftSixthPortrait, "topLeftSixthPortrait"},
        {topRightSixthPortrait, "topRightSixthPortrait"},
        {leftCenterSixthPortrait, "leftCenterSixthPortrait"},
        {rightCenterSixthPortrait, "rightCenterSixthPortrait"},
        {bottomLeftSixthPortrait, "bottomLeftSixthPortrait"},
        {bottomRightSixthPortrait, "bottomRightSixthPortrait"},
        {topLeftTwoSixthsLandscape, "topLeftTwoSixthsLandscape"},
        {topLeftTwoSixthsPortrait, "topLeftTwoSixthsPortrait"},
        {topRightTwoSixthsLandscape, "topRightTwoSixthsLandscape"},
        {topRightTwoSixthsPortrait, "topRightTwoSixthsPortrait"},
        {bottomLeftTwoSixthsLandscape, "bottomLeftTwoSixthsLandscape"},
        {bottomLeftTwoSixthsPortrait, "bottomLeftTwoSixthsPortrait"},
        {bottomRightTwoSixthsLandscape, "bottomRightTwoSixthsLandscape"},
        {bottomRightTwoSixthsPortrait, "bottomRightTwoSixthsPortrait"},
    });
    // Taken from the table, so it cannot drift from the number of raw values.
    static constexpr std::size_t count = rawValues.size();

    // For display only, not as a key: both centre thirds are "Centre third", and a landscape and a
    // portrait case can share a title.
    std::string_view title() const;
    // The edges that face a neighbouring place and so keep half a gap.
    GapEdges gapSharedEdges() const;
};

}  // namespace pellucor

// Stored as the raw value text; an unknown text fails the enclosing document.
template <>
struct nlohmann::adl_serializer<pellucor::SubAction> {
    // Returns the value instead of filling one in, so the library needs no default-constructed
    // SubAction first.
    static pellucor::SubAction from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::SubAction sub);
};
