#pragma once

// The kit's colourful navigation pieces led by a tile of colour: the tile
// itself with its white symbol, a list row with a tile and an optional
// control at its end, and the head card of a page.

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/house_glass.h"

namespace pellucor {

struct ColourTile {
    std::string symbol;
    Color color;
    double size = 30;
    bool isOn = true;

    // The grey of a tile that is off.
    static const Color& offFill();
    View body() const;
    friend bool operator==(const ColourTile&, const ColourTile&) = default;
};

struct ColourColumnRow {
    std::string symbol;
    Color color;
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    bool isOn = true;
    std::function<void()> choose;
    View trailing;
    platform::ui::State<bool> hovering{false};

    View body() const;
};

struct PageHead {
    std::string symbol;
    Color color;
    std::string title;
    std::string detail;
    View control;

    View body() const;
};

}  // namespace pellucor
