#pragma once

// Pieces of a settings window's sidebar: an entry with a coloured round
// symbol that highlights under the pointer and stands on a module when
// selected, and a status card that shows whether something is on.

#include <functional>
#include <string>

#include "kit/ui/house_glass.h"

namespace pellucor {

struct ColourSidebarItem {
    std::string title;
    std::string symbol;
    Color color;
    bool selected = false;
    std::function<void()> choose;
    platform::ui::State<bool> hovering{false};

    View body() const;
};

struct SidebarStatusModule {
    std::string title;
    std::string status;
    bool isOn = false;
    View tile;

    // The ring around the status dot, the colour of the card beneath it.
    static const Color& dotRing();
    View body() const;
};

}  // namespace pellucor
