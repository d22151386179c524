#include "layout/window_action.h"

#include <ostream>
#include <utility>

#include "layout/raw_value_json.h"

namespace pellucor {
namespace {

using A = WindowAction;
using G = WindowAction::Group;

struct ActionInfo {
    std::string_view rawValue;
    std::string_view title;
    G::Value group;
};

// Indexed by ordinal. The family is a table entry, not a range test, so that
// reordering never silently moves an action to another family.
constexpr std::array<ActionInfo, A::count> kActions{{
    {"leftHalf", "Left half", G::halves},
    {"rightHalf", "Right half", G::halves},
    {"centerHalf", "Centre half", G::halves},
    {"topHalf", "Top half", G::halves},
    {"bottomHalf", "Bottom half", G::halves},
    {"topLeft", "Top left", G::corners},
    {"topRight", "Top right", G::corners},
    {"bottomLeft", "Bottom left", G::corners},
    {"bottomRight", "Bottom right", G::corners},
    {"firstThird", "First third", G::thirds},
    {"centerThird", "Centre third", G::thirds},
    {"lastThird", "Last third", G::thirds},
    {"firstTwoThirds", "First two-thirds", G::thirds},
    {"centerTwoThirds", "Centre two-thirds", G::thirds},
    {"lastTwoThirds", "Last two-thirds", G::thirds},
    {"firstFourth", "First fourth", G::fourths},
    {"secondFourth", "Second fourth", G::fourths},
    {"thirdFourth", "Third fourth", G::fourths},
    {"lastFourth", "Last fourth", G::fourths},
    {"firstThreeFourths", "First three-fourths", G::fourths},
    {"centerThreeFourths", "Centre three-fourths", G::fourths},
    {"lastThreeFourths", "Last three-fourths", G::fourths},
    {"topLeftSixth", "Top left sixth", G::sixths},
    {"topCenterSixth", "Top centre sixth", G::sixths},
    {"topRightSixth", "Top right sixth", G::sixths},
    {"bottomLeftSixth", "Bottom left sixth", G::sixths},
    {"bottomCenterSixth", "Bottom centre sixth", G::sixths},
    {"bottomRightSixth", "Bottom right sixth", G::sixths},
    {"maximize", "Maximise", G::size},
    {"almostMaximize", "Almost maximise", G::size},
    {"maximizeHeight", "Maximise height", G::size},
    {"maximizeWidth", "Maximise width", G::size},
    {"larger", "Make larger", G::size},
    {"smaller", "Make smaller", G::size},
    {"center", "Centre", G::place},
    {"restore", "Restore", G::place},
    {"moveLeft", "Move left", G::place},
    {"moveRight", "Move right", G::place},
    {"moveUp", "Move up", G::place},
    {"moveDown", "Move down", G::place},
    {"nextDisplay", "Next display", G::place},
    {"previousDisplay", "Previous display", G::place},
}};

struct GroupInfo {
    std::string_view rawValue;
    std::string_view title;
};

constexpr std::array<GroupInfo, G::count> kGroups{{
    {"halves", "Halves"},
    {"corners", "Corners"},
    {"thirds", "Thirds"},
    {"fourths", "Fourths"},
    {"sixths", "Sixths"},
    {"size", "Size"},
    {"place", "Place"},
}};

template <typename T, std::size_t... I>
constexpr std::array<T, sizeof...(I)> allOf(std::index_sequence<I...>) {
    return {T(static_cast<typename T::Value>(I))...};
}

}  // namespace

const std::array<WindowAction, WindowAction::count>& WindowAction::allCases() {
    static constexpr auto cases = allOf<WindowAction>(std::make_index_sequence<count>{});
    return cases;
}

std::optional<WindowAction> WindowAction::fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i) {
        if (kActions[i].rawValue == text) return WindowAction(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view WindowAction::rawValue() const { return kActions[ordinal()].rawValue; }
std::string_view WindowAction::title() const { return kActions[ordinal()].title; }
WindowAction::Group WindowAction::group() const { return kActions[ordinal()].group; }

bool WindowAction::isDragSnappable() const {
    switch (value_) {
        case larger:
        case smaller:
        case restore:
        case moveLeft:
        case moveRight:
        case moveUp:
        case moveDown:
        case nextDisplay:
        case previousDisplay:
            return false;
        default:
            return true;
    }
}

bool WindowAction::resizes() const { return group() != Group::place; }

GapDimension WindowAction::gapDimension() const {
    if (ordinal() <= static_cast<int>(maximize)) return GapDimension::both;
    switch (value_) {
        case maximizeHeight:
            return GapDimension::vertical;
        case maximizeWidth:
            return GapDimension::horizontal;
        default:
            return GapDimension::none;
    }
}

GapEdges WindowAction::gapSharedEdges() const {
    switch (value_) {
        case leftHalf:
            return GapEdges::right;
        case rightHalf:
            return GapEdges::left;
        case topHalf:
            return GapEdges::bottom;
        case bottomHalf:
            return GapEdges::top;
        case topLeft:
            return GapEdges::right | GapEdges::bottom;
        case topRight:
            return GapEdges::left | GapEdges::bottom;
        case bottomLeft:
            return GapEdges::right | GapEdges::top;
        case bottomRight:
            return GapEdges::left | GapEdges::top;
        default:
            return GapEdges{};
    }
}

const std::array<WindowAction::Group, WindowAction::Group::count>& WindowAction::Group::allCases() {
    static constexpr auto cases = allOf<Group>(std::make_index_sequence<count>{});
    return cases;
}

std::optional<WindowAction::Group> WindowAction::Group::fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i) {
        if (kGroups[i].rawValue == text) return Group(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view WindowAction::Group::rawValue() const { return kGroups[ordinal()].rawValue; }
std::string_view WindowAction::Group::title() const { return kGroups[ordinal()].title; }

std::vector<WindowAction> WindowAction::Group::actions() const {
    std::vector<WindowAction> members;
    for (WindowAction action : WindowAction::allCases()) {
        if (kActions[action.ordinal()].group == value_) members.push_back(action);
    }
    return members;
}

std::ostream& operator<<(std::ostream& os, WindowAction action) { return os << action.rawValue(); }
std::ostream& operator<<(std::ostream& os, WindowAction::Group group) { return os << group.rawValue(); }

}  // namespace pellucor

pellucor::WindowAction nlohmann::adl_serializer<pellucor::WindowAction>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::WindowAction>(j, "window action");
}

void nlohmann::adl_serializer<pellucor::WindowAction>::to_json(nlohmann::json& j, pellucor::WindowAction action) {
    j = std::string(action.rawValue());
}

pellucor::WindowAction::Group nlohmann::adl_serializer<pellucor::WindowAction::Group>::from_json(
    const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::WindowAction::Group>(j, "action group");
}

void nlohmann::adl_serializer<pellucor::WindowAction::Group>::to_json(nlohmann::json& j,
                                                                      pellucor::WindowAction::Group group) {
    j = std::string(group.rawValue());
}
