/*
 * Answers questions about a window action from two constant tables and a few switches. The title
 * and family of an action come from its row in kActions, and a group finds its members by scanning
 * that same table, so both directions agree. Drag snapping and gaps are decided by switches over
 * the action's value, with a default for whatever is not named. The serializers at the end store
 * actions and groups as their raw value text.
 */
#include "layout/window_action.h"

#include <ostream>
#include <utility>

#include "layout/raw_value_json.h"

namespace pellucor {
namespace {

using A = WindowAction;
using G = WindowAction::Group;

struct ActionInfo {
    std::string_view title;
    G::Value group;
};

// Indexed by ordinal. The family is a table entry, not a range test, so that
// reordering never silently moves an action to another family.
constexpr std::array<ActionInfo, A::count> kActions{{
    {"Left half", G::halves},
    {"Right half", G::halves},
    {"Centre half", G::halves},
    {"Top half", G::halves},
    {"Bottom half", G::halves},
    {"Top left", G::corners},
    {"Top right", G::corners},
    {"Bottom left", G::corners},
    {"Bottom right", G::corners},
    {"First third", G::thirds},
    {"Centre third", G::thirds},
    {"Last third", G::thirds},
    {"First two-thirds", G::thirds},
    {"Centre two-thirds", G::thirds},
    {"Last two-thirds", G::thirds},
    {"First fourth", G::fourths},
    {"Second fourth", G::fourths},
    {"Third fourth", G::fourths},
    {"Last fourth", G::fourths},
    {"First three-fourths", G::fourths},
    {"Centre three-fourths", G::fourths},
    {"Last three-fourths", G::fourths},
    {"Top left sixth", G::sixths},
    {"Top centre sixth", G::sixths},
    {"Top right sixth", G::sixths},
    {"Bottom left sixth", G::sixths},
    {"Bottom centre sixth", G::sixths},
    {"Bottom right sixth", G::sixths},
    {"Maximise", G::size},
    {"Almost maximise", G::size},
    {"Maximise height", G::size},
    {"Maximise width", G::size},
    {"Make larger", G::size},
    {"Make smaller", G::size},
    {"Centre", G::place},
    {"Restore", G::place},
    {"Move left", G::place},
    {"Move right", G::place},
    {"Move up", G::place},
    {"Move down", G::place},
    {"Next display", G::place},
    {"Previous display", G::place},
}};

struct GroupInfo {
    std::string_view title;
};

// Indexed by the group's ordinal, so the rows must follow the order of GroupCase. A surplus row
// fails to compile, but a missing one leaves an empty title at the end.
constexpr std::array<GroupInfo, G::count> kGroups{{
    {"Halves"},
    {"Corners"},
    {"Thirds"},
    {"Fourths"},
    {"Sixths"},
    {"Size"},
    {"Place"},
}};

}  // namespace

std::string_view WindowAction::title() const { return kActions[ordinal()].title; }
WindowAction::Group WindowAction::group() const { return kActions[ordinal()].group; }

// Names the exceptions only: a newly added action counts as snappable until it is listed here.
bool WindowAction::isDragSnappable() const {
    switch (value()) {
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

// Follows the family in kActions, so restore, filed under place, reports false, while maximize,
// filed under size, reports true.
bool WindowAction::resizes() const { return group() != Group::place; }

GapDimension WindowAction::gapDimension() const {
    // Unlike the family, this is a range test on the enumerator order: everything from leftHalf up
    // to and including maximize gets gaps on both axes. An action inserted before maximize joins
    // that range; almostMaximize, just after it, falls through to none.
    if (ordinal() <= static_cast<int>(maximize)) return GapDimension::both;
    switch (value()) {
        case maximizeHeight:
            return GapDimension::vertical;
        case maximizeWidth:
            return GapDimension::horizontal;
        default:
            return GapDimension::none;
    }
}

// An edge is shared when the matching place lies on its other side: topLeft has topRight to its
// right and bottomLeft below, so it gives right and bottom. Actions not named here, maximize and
// the thirds among them, give the empty set.
GapEdges WindowAction::gapSharedEdges() const {
    switch (value()) {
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

std::string_view WindowAction::Group::title() const { return kGroups[ordinal()].title; }

// Filters the full list of actions by their row in kActions, so an action joins its family's list
// through its table entry alone.
std::vector<WindowAction> WindowAction::Group::actions() const {
    std::vector<WindowAction> members;
    for (WindowAction action : WindowAction::allCases()) {
        if (kActions[action.ordinal()].group == value()) members.push_back(action);
    }
    return members;
}

}  // namespace pellucor

pellucor::WindowAction nlohmann::adl_serializer<pellucor::WindowAction>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::WindowAction>(j, "window action");
}

// Writing the text rather than the ordinal means reordering the enumerators leaves stored
// documents readable, whereas changing a raw value string does not.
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
