#pragma once

// The window server's descriptions of windows, as loosely typed dictionaries
// with the keys its readers look up: the window list (on screen only or all,
// front to back) and the descriptions of given windows. Bounds are in the
// top-left space (origin at the top left of the first display, y down).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/property_value.h"

namespace pellucor::platform {

namespace WindowListOption {
inline constexpr unsigned onScreenOnly = 1;
inline constexpr unsigned excludeDesktopElements = 16;
}  // namespace WindowListOption

inline constexpr const char* kWindowNumber = "kCGWindowNumber";
inline constexpr const char* kWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kWindowBounds = "kCGWindowBounds";
inline constexpr const char* kWindowLayer = "kCGWindowLayer";
inline constexpr const char* kWindowIsOnscreen = "kCGWindowIsOnscreen";
inline constexpr const char* kWindowOwnerName = "kCGWindowOwnerName";
inline constexpr const char* kWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kWindowName = "kCGWindowName";

// The window levels the system keeps for its own kinds of window.
enum class WindowLevelKey { normal = 4, floating = 5, dock = 7, mainMenu = 8 };
std::int64_t windowLevelForKey(WindowLevelKey key);

// None when the window server does not answer.
std::optional<std::vector<PropertyDictionary>> copyWindowListDescriptions(unsigned options);
std::optional<std::vector<PropertyDictionary>> copyWindowDescriptions(const std::vector<std::uint32_t>& windows);

// A bounds dictionary ("X", "Y", "Width", "Height").
PropertyDictionary boundsDictionary(double x, double y, double width, double height);

}  // namespace pellucor::platform
