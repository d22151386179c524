#pragma once

// Which windows may be snapped: the engine describes a window by its traits
// and leaves it alone when the rules give a refusal.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "layout/raw_value_enum.h"

namespace pellucor {

struct WindowTraits {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    // Absent when the window server does not list the window.
    std::optional<std::int64_t> level;
    bool positionSettable = false;
    bool sizeSettable = false;
    bool isMinimized = false;
    bool isFullScreen = false;

    // An ordinary movable window.
    static WindowTraits standard();

    friend bool operator==(const WindowTraits&, const WindowTraits&) = default;
};

enum class SnapRefusalCase : std::uint8_t {
    unknown,
    notStandard,
    aboveNormalLevel,
    cannotMove,
    minimized,
    fullScreen,
};

class SnapRefusal : public RawValueEnum<SnapRefusal, SnapRefusalCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SnapRefusalCase;
    static constexpr auto rawValues = rawValueTable<SnapRefusalCase>({
        {unknown, "unknown"},
        {notStandard, "notStandard"},
        {aboveNormalLevel, "aboveNormalLevel"},
        {cannotMove, "cannotMove"},
        {minimized, "minimized"},
        {fullScreen, "fullScreen"},
    });

    // A sentence that can be shown to the user.
    std::string_view detail() const;
};

namespace WindowRules {

inline constexpr std::string_view windowRole = "AXWindow";
inline constexpr std::string_view standardSubrole = "AXStandardWindow";

// Nothing when the window may be moved; otherwise the first reason that applies.
std::optional<SnapRefusal> refusal(const WindowTraits& traits);

}  // namespace WindowRules

}  // namespace pellucor

template <>
struct std::hash<pellucor::WindowTraits> {
    std::size_t operator()(const pellucor::WindowTraits& traits) const noexcept;
};
