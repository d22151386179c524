#pragma once

// The strips that the sibling dock application's bar takes per display,
// worked out from its bar windows and its settings, so that snapped windows
// stay clear of it as they do of the macOS Dock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "layout/snap_screen.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

struct VeskBarWindow {
    // In the screens' space: bottom-left origin, y up.
    Rect bounds;
    std::int64_t level = 0;
    double alpha = 1;

    friend bool operator==(const VeskBarWindow& a, const VeskBarWindow& b) {
        return a.bounds.equalTo(b.bounds) && a.level == b.level && a.alpha == b.alpha;
    }
};

struct VeskBarSettings {
    // Absent when the preference is missing or names no edge.
    std::optional<VeskStrip::Edge> edge;
    std::optional<double> iconSize;
    bool autohide = false;

    static constexpr double standardIconSize = 48;
    static constexpr double barMargin = 28;

    // The most a bar may take from a display.
    double reserved() const;

    friend bool operator==(const VeskBarSettings&, const VeskBarSettings&) = default;
};

struct VeskPlacement {
    int screenIndex = 0;
    VeskStrip::Edge edge = VeskStrip::Edge::bottom;
    friend bool operator==(const VeskPlacement&, const VeskPlacement&) = default;
};

namespace VeskRoom {

// How far a bar window's edge may lie from a display's edge and still be on it.
inline constexpr double edgeTolerance = 2;

// One strip per display that carries a bar, keyed by the display's index in
// `screens` (the displays' whole frames, in display-list order).
std::map<int, VeskStrip> strips(const std::vector<VeskBarWindow>& windows, const std::vector<Rect>& screens,
                                const VeskBarSettings& settings, std::int64_t barLevel);

// The display and edge a bar window sits on, or nothing.
std::optional<VeskPlacement> placement(const Rect& bounds, const std::vector<Rect>& screens,
                                       std::optional<VeskStrip::Edge> preferred);

}  // namespace VeskRoom

}  // namespace pellucor

template <>
struct std::hash<pellucor::VeskBarWindow> {
    std::size_t operator()(const pellucor::VeskBarWindow& window) const noexcept;
};
