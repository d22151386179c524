#pragma once

// The kit's on/off tile: a wide button on a raised module with a round
// symbol disc, a title and a status line ("On" or "Off", optionally followed
// by a detail). A click anywhere flips the caller's setting.

#include <optional>
#include <string>

#include "kit/ui/house_glass.h"

namespace pellucor {

struct HouseTile {
    std::string title;
    std::string symbol;
    std::optional<std::string> detail;
    platform::ui::Binding<bool> isOn;
    platform::ui::State<bool> hovering{false};

    // "On" or "Off", then " · " and the detail when there is one.
    static std::string statusLine(bool on, const std::optional<std::string>& detail);
    View body() const;
};

}  // namespace pellucor
