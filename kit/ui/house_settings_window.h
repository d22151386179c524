#pragma once

// The kit's settings window for menu-bar applications: a see-through, hidden
// title bar over content that reaches under it and a unified toolbar,
// corners rounded by 30 points, moved by its background. Its body is painted
// by `HouseWindowGlass` behind the content and `HouseWindowRim` over it.

#include <string>

#include "kit/ui/house_glass.h"
#include "platform/render/window.h"

namespace pellucor {

class HouseSettingsWindow : public platform::render::Window {
  public:
    static constexpr unsigned houseStyleMask =
        platform::render::WindowStyle::titled | platform::render::WindowStyle::closable |
        platform::render::WindowStyle::miniaturizable | platform::render::WindowStyle::resizable |
        platform::render::WindowStyle::fullSizeContentView;

    // The only way to make one: the content's size and the toolbar's identifier.
    HouseSettingsWindow(double contentWidth, double contentHeight, std::string toolbarIdentifier);

    double _cornerRadius() const override { return 30; }
};

struct HouseWindowGlass {
    double cornerRadius = 30;
    View body() const;
};

struct HouseWindowRim {
    double cornerRadius = 30;
    View body() const;
};

}  // namespace pellucor
