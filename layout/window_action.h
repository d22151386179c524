#pragma once

// The vocabulary of everything the system can do to one window, its seven
// families, and how gaps apply to a placed window.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/option_set.h"
#include "layout/raw_value_enum.h"

namespace pellucor {

// Along which axes a gap applies.
class GapDimension : public OptionSet<GapDimension> {
  public:
    using OptionSet::OptionSet;
    static const GapDimension none;
    static const GapDimension horizontal;
    static const GapDimension vertical;
    static const GapDimension both;
};
inline constexpr GapDimension GapDimension::none{0};
inline constexpr GapDimension GapDimension::horizontal{1};
inline constexpr GapDimension GapDimension::vertical{2};
inline constexpr GapDimension GapDimension::both{3};

// The edges of a placed rectangle that face a neighbouring place; they keep
// half a gap, the edges on the usable frame's border a whole one. Top is the
// maximum y edge (y points up).
class GapEdges : public OptionSet<GapEdges> {
  public:
    using OptionSet::OptionSet;
    static const GapEdges left;
    static const GapEdges right;
    static const GapEdges top;
    static const GapEdges bottom;
    static const GapEdges all;
};
inline constexpr GapEdges GapEdges::left{1};
inline constexpr GapEdges GapEdges::right{2};
inline constexpr GapEdges GapEdges::top{4};
inline constexpr GapEdges GapEdges::bottom{8};
inline constexpr GapEdges GapEdges::all{15};

struct KeyShortcut;
class RepeatMode;

enum class WindowActionCase : std::uint8_t {
    leftHalf,
    rightHalf,
    centerHalf,
    topHalf,
    bottomHalf,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    firstThird,
    centerThird,
    lastThird,
    firstTwoThirds,
    centerTwoThirds,
    lastTwoThirds,
    firstFourth,
    secondFourth,
    thirdFourth,
    lastFourth,
    firstThreeFourths,
    centerThreeFourths,
    lastThreeFourths,
    topLeftSixth,
    topCenterSixth,
    topRightSixth,
    bottomLeftSixth,
    bottomCenterSixth,
    bottomRightSixth,
    maximize,
    almostMaximize,
    maximizeHeight,
    maximizeWidth,
    larger,
    smaller,
    center,
    restore,
    moveLeft,
    moveRight,
    moveUp,
    moveDown,
    nextDisplay,
    previousDisplay,
};

class WindowAction : public RawValueEnum<WindowAction, WindowActionCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum WindowActionCase;
    static constexpr auto rawValues = rawValueTable<WindowActionCase>({
        {leftHalf, "leftHalf"},
        {rightHalf, "rightHalf"},
        {centerHalf, "centerHalf"},
        {topHalf, "topHalf"},
        {bottomHalf, "bottomHalf"},
        {topLeft, "topLeft"},
        {topRight, "topRight"},
        {bottomLeft, "bottomLeft"},
        {bottomRight, "bottomRight"},
        {firstThird, "firstThird"},
        {centerThird, "centerThird"},
        {lastThird, "lastThird"},
        {firstTwoThirds, "firstTwoThirds"},
        {centerTwoThirds, "centerTwoThirds"},
        {lastTwoThirds, "lastTwoThirds"},
        {firstFourth, "firstFourth"},
        {secondFourth, "secondFourth"},
        {thirdFourth, "thirdFourth"},
        {lastFourth, "lastFourth"},
        {firstThreeFourths, "firstThreeFourths"},
        {centerThreeFourths, "centerThreeFourths"},
        {lastThreeFourths, "lastThreeFourths"},
        {topLeftSixth, "topLeftSixth"},
        {topCenterSixth, "topCenterSixth"},
        {topRightSixth, "topRightSixth"},
        {bottomLeftSixth, "bottomLeftSixth"},
        {bottomCenterSixth, "bottomCenterSixth"},
        {bottomRightSixth, "bottomRightSixth"},
        {maximize, "maximize"},
        {almostMaximize, "almostMaximize"},
        {maximizeHeight, "maximizeHeight"},
        {maximizeWidth, "maximizeWidth"},
        {larger, "larger"},
        {smaller, "smaller"},
        {center, "center"},
        {restore, "restore"},
        {moveLeft, "moveLeft"},
        {moveRight, "moveRight"},
        {moveUp, "moveUp"},
        {moveDown, "moveDown"},
        {nextDisplay, "nextDisplay"},
        {previousDisplay, "previousDisplay"},
    });
    static constexpr std::size_t count = rawValues.size();

    enum class GroupCase : std::uint8_t { halves, corners, thirds, fourths, sixths, size, place };

    class Group : public RawValueEnum<Group, GroupCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum GroupCase;
        static constexpr auto rawValues = rawValueTable<GroupCase>({
            {halves, "halves"},
            {corners, "corners"},
            {thirds, "thirds"},
            {fourths, "fourths"},
            {sixths, "sixths"},
            {size, "size"},
            {place, "place"},
        });
        static constexpr std::size_t count = rawValues.size();

        std::string_view id() const { return rawValue(); }
        std::string_view title() const;
        // Every action of this family, in ordinal order.
        std::vector<WindowAction> actions() const;
    };

    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    Group group() const;

    bool isDragSnappable() const;
    bool resizes() const;
    GapDimension gapDimension() const;
    GapEdges gapSharedEdges() const;

    // The recommended shortcut, if the action has one (shortcut_target.cpp).
    std::optional<KeyShortcut> defaultShortcut() const;
    // What pressing the action's shortcut again does under a repeat mode;
    // defined beside RepeatMode.
    std::optional<std::string_view> repeatNote(const RepeatMode& mode) const;
};

}  // namespace pellucor

// Stored as the raw value text; a text that is no raw value throws a
// nlohmann::json::exception, failing the enclosing document.
template <>
struct nlohmann::adl_serializer<pellucor::WindowAction> {
    static pellucor::WindowAction from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::WindowAction action);
};

template <>
struct nlohmann::adl_serializer<pellucor::WindowAction::Group> {
    static pellucor::WindowAction::Group from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::WindowAction::Group group);
};
