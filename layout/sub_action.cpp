#include "layout/sub_action.h"

#include <ostream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "layout/raw_value_json.h"

namespace pellucor {
namespace {

constexpr std::int64_t L = 1, R = 2, T = 4, B = 8;

struct SubInfo {
    std::string_view rawValue;
    std::string_view title;
    std::int64_t shared;
};

// Indexed by ordinal.
constexpr std::array<SubInfo, SubAction::count> kSubs{{
    {"leftThird", "Left third", R},
    {"centerVerticalThird", "Centre third", L | R},
    {"rightThird", "Right third", L},
    {"leftTwoThirds", "Left two-thirds", R},
    {"rightTwoThirds", "Right two-thirds", L},
    {"topThird", "Top third", B},
    {"centerHorizontalThird", "Centre third", T | B},
    {"bottomThird", "Bottom third", T},
    {"topTwoThirds", "Top two-thirds", B},
    {"bottomTwoThirds", "Bottom two-thirds", T},
    {"leftFourth", "Left fourth", R},
    {"centerLeftFourth", "Second fourth", L | R},
    {"centerRightFourth", "Third fourth", L | R},
    {"rightFourth", "Right fourth", L},
    {"topFourth", "Top fourth", B},
    {"centerTopFourth", "Second fourth", T | B},
    {"centerBottomFourth", "Third fourth", T | B},
    {"bottomFourth", "Bottom fourth", T},
    {"rightThreeFourths", "Right three-fourths", L},
    {"bottomThreeFourths", "Bottom three-fourths", T},
    {"leftThreeFourths", "Left three-fourths", R},
    {"topThreeFourths", "Top three-fourths", B},
    {"centerVerticalThreeFourths", "Centre three-fourths", L | R},
    {"centerHorizontalThreeFourths", "Centre three-fourths", T | B},
    {"centerVerticalHalf", "Centre half", L | R},
    {"centerHorizontalHalf", "Centre half", T | B},
    {"topLeftSixthLandscape", "Top left sixth", R | B},
    {"topCenterSixthLandscape", "Top centre sixth", L | R | B},
    {"topRightSixthLandscape", "Top right sixth", L | B},
    {"bottomLeftSixthLandscape", "Bottom left sixth", R | T},
    {"bottomCenterSixthLandscape", "Bottom centre sixth", L | R | T},
    {"bottomRightSixthLandscape", "Bottom right sixth", L | T},
    {"topLeftSixthPortrait", "Top left sixth", R | B},
    {"topRightSixthPortrait", "Top right sixth", L | B},
    {"leftCenterSixthPortrait", "Middle left sixth", R | T | B},
    {"rightCenterSixthPortrait", "Middle right sixth", L | T | B},
    {"bottomLeftSixthPortrait", "Bottom left sixth", R | T},
    {"bottomRightSixthPortrait", "Bottom right sixth", L | T},
    {"topLeftTwoSixthsLandscape", "Top left two-sixths", R | B},
    {"topLeftTwoSixthsPortrait", "Top left two-sixths", R | B},
    {"topRightTwoSixthsLandscape", "Top right two-sixths", L | B},
    {"topRightTwoSixthsPortrait", "Top right two-sixths", L | B},
    {"bottomLeftTwoSixthsLandscape", "Bottom left two-sixths", R | T},
    {"bottomLeftTwoSixthsPortrait", "Bottom left two-sixths", R | T},
    {"bottomRightTwoSixthsLandscape", "Bottom right two-sixths", L | T},
    {"bottomRightTwoSixthsPortrait", "Bottom right two-sixths", L | T},
}};

template <std::size_t... I>
constexpr std::array<SubAction, sizeof...(I)> allOf(std::index_sequence<I...>) {
    return {SubAction(static_cast<SubAction::Value>(I))...};
}

}  // namespace

const std::array<SubAction, SubAction::count>& SubAction::allCases() {
    static constexpr auto cases = allOf(std::make_index_sequence<count>{});
    return cases;
}

std::optional<SubAction> SubAction::fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i) {
        if (kSubs[i].rawValue == text) return SubAction(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view SubAction::rawValue() const { return kSubs[ordinal()].rawValue; }
std::string_view SubAction::title() const { return kSubs[ordinal()].title; }
GapEdges SubAction::gapSharedEdges() const { return GapEdges(kSubs[ordinal()].shared); }

std::ostream& operator<<(std::ostream& os, SubAction sub) { return os << sub.rawValue(); }

}  // namespace pellucor

pellucor::SubAction nlohmann::adl_serializer<pellucor::SubAction>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::SubAction>(j, "sub-action");
}

void nlohmann::adl_serializer<pellucor::SubAction>::to_json(nlohmann::json& j, pellucor::SubAction sub) {
    j = std::string(sub.rawValue());
}
