#pragma once

// Which snap area a dragged window's pointer is in, and which window action
// that area means at this very position. Compound areas depend on the way the
// pointer came, so the area found for the previous movement is an input.
// Coordinates are global, y up; the screens' full frames count, not their
// visible frames.

#include <cstddef>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/snap_area_layout.h"
#include "layout/snap_screen.h"
#include "layout/window_action.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct SnapMargins {
    // Depths of the edge bands.
    double top = 5;
    double bottom = 5;
    double left = 5;
    double right = 5;
    // Added to both edge bands that meet at a corner: a 25-point square.
    double corner = 20;
    // On the side edges, how far beyond the top or bottom band the pointer
    // still picks the top or bottom half.
    double shortEdge = 145;

    static SnapMargins standard() { return {}; }

    friend bool operator==(const SnapMargins&, const SnapMargins&) = default;
};

// Reading requires all six members.
void to_json(nlohmann::json& j, const SnapMargins& margins);
void from_json(const nlohmann::json& j, SnapMargins& margins);

struct SnapArea {
    // Index into the screens given to the hit test.
    int screenIndex;
    SnapDirectional directional;
    WindowAction action;

    friend bool operator==(const SnapArea&, const SnapArea&) = default;
};

namespace SnapAreas {

std::optional<SnapArea> area(const std::vector<SnapScreen>& screens, const SnapAreaLayout& landscape,
                             const SnapAreaLayout& portrait, const std::optional<SnapArea>& previous,
                             const SnapMargins& margins, Point pointer);
// The edge or corner band of the frame that holds the pointer. Corner bounds
// along y count in; the bounds along x and of the edges do not.
std::optional<SnapDirectional> directional(Point pointer, const Rect& frame, const SnapMargins& margins);
std::optional<WindowAction> compound(CompoundSnapArea area, const SnapMargins& margins,
                                     std::optional<WindowAction> previous, Point pointer, const Rect& screenFrame);

}  // namespace SnapAreas

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapMargins> {
    std::size_t operator()(const pellucor::SnapMargins& margins) const noexcept;
};
