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

#include "layout/window_action.h"

namespace pellucor {

class SubAction {
  public:
    enum class Value : std::uint8_t {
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
    using enum Value;
    static constexpr std::size_t count = 46;

    constexpr SubAction(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }
    constexpr int ordinal() const { return static_cast<int>(value_); }

    static const std::array<SubAction, count>& allCases();
    static std::optional<SubAction> fromRawValue(std::string_view text);
    std::string_view rawValue() const;
    std::string_view title() const;
    // The edges that face a neighbouring place and so keep half a gap.
    GapEdges gapSharedEdges() const;

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, SubAction sub);

}  // namespace pellucor

// Stored as the raw value text; an unknown text fails the enclosing document.
template <>
struct nlohmann::adl_serializer<pellucor::SubAction> {
    static pellucor::SubAction from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::SubAction sub);
};

template <>
struct std::hash<pellucor::SubAction> {
    std::size_t operator()(pellucor::SubAction sub) const noexcept {
        return std::hash<std::string_view>{}(sub.rawValue());
    }
};
