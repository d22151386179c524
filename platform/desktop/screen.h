#pragma once

// The screens of the simulated Mac as the application sees them: the screen
// list in platform order, each screen's device description, and the display
// services keyed by display identifier (UUID, main display, built in).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/geometry/geometry.h"

namespace pellucor::platform {

using DisplayID = std::uint32_t;

// A value of a screen's device description: a number (whole or not) or text.
using DeviceDescriptionValue = std::variant<std::int64_t, double, std::string>;

struct Screen {
    std::map<std::string, DeviceDescriptionValue> deviceDescription;
    std::string localizedName;
    Rect frame;
    Rect visibleFrame;

    // The connected screens, the one holding the menu bar first.
    static std::vector<Screen> screens();
};

// The display that holds the menu bar; 0 when no display is connected.
DisplayID mainDisplayID();
bool displayIsBuiltin(DisplayID display);
// The display's UUID as upper-case 8-4-4-4-12 hexadecimal text; none when the
// platform knows no UUID for the identifier.
std::optional<std::string> displayUUIDString(DisplayID display);

}  // namespace pellucor::platform
