#pragma once

// The snap calculator's picture of one display: its frame, the part the
// platform leaves visible, and the strips that other things take at its sides.
// Coordinates are global, origin at the bottom left of the primary display,
// y up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "layout/raw_value_enum.h"
#include "layout/todo_strip.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

// Strictly wider than high; a square counts as portrait.
inline bool isLandscape(const Rect& rect) { return rect.width() > rect.height(); }

// The Stage Manager strip shown on a display.
struct StageStrip {
    enum class SideCase : std::uint8_t { left, right };

    class Side : public RawValueEnum<Side, SideCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum SideCase;
        static constexpr auto rawValues = rawValueTable<SideCase>({{left, "left"}, {right, "right"}});
    };

    static constexpr double standardSize = 190;

    Side side = Side::left;
    // 0 < size < 1 is a fraction of the width it is cut from, 1 or more is
    // points, 0 or less means no strip.
    double size = 0;

    friend bool operator==(const StageStrip&, const StageStrip&) = default;
};

// The room the sibling dock bar takes on a display, measured inward from the
// edge of the display's whole frame.
struct VeskStrip {
    enum class EdgeCase : std::uint8_t { bottom, left, right };

    class Edge : public RawValueEnum<Edge, EdgeCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum EdgeCase;
        static constexpr auto rawValues =
            rawValueTable<EdgeCase>({{bottom, "bottom"}, {left, "left"}, {right, "right"}});
    };

    Edge edge = Edge::bottom;
    // 0 or less means no strip.
    double inset = 0;

    friend bool operator==(const VeskStrip&, const VeskStrip&) = default;
};

struct SnapScreen {
    std::string id;
    Rect frame;
    // Less the menu bar and the macOS Dock.
    Rect visibleFrame;
    std::optional<StageStrip> stage;
    std::optional<VeskStrip> vesk;
    // Only on the display that holds the Todo application while Todo mode is on.
    std::optional<TodoStrip> todo;

    // The room windows may take: the visible frame less the sibling bar, the
    // Stage Manager strip and the Todo strip, in that order.
    Rect usableFrame(bool ignoringStage = false, bool ignoringTodo = false) const;
    bool isLandscape() const { return pellucor::isLandscape(frame); }

    friend bool operator==(const SnapScreen&, const SnapScreen&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapScreen> {
    std::size_t operator()(const pellucor::SnapScreen& screen) const noexcept;
};
