#pragma once

// A frosted backdrop in the view tree: it takes the size it is offered, draws
// nothing of its own in layout terms, and the renderer fills it with a blur of
// what lies behind (the window below, or the window's own content) tinted with
// the material's look.

#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct VisualEffect {
    // Raw values as the platform numbers its materials.
    enum class Material {
        titlebar = 3,
        selection = 4,
        menu = 5,
        popover = 6,
        sidebar = 7,
        headerView = 10,
        sheet = 11,
        windowBackground = 12,
        hudWindow = 13,
        fullScreenUI = 15,
        toolTip = 17,
        contentBackground = 18,
        underWindowBackground = 21,
        underPageBackground = 22
    };
    enum class BlendingMode { behindWindow = 0, withinWindow = 1 };
    enum class State { followsWindowActiveState = 0, active = 1, inactive = 2 };

    Material material = Material::popover;
    BlendingMode blendingMode = BlendingMode::behindWindow;
    State state = State::active;

    View body() const { return ColorView(Color::clear()); }
    // Drawn by the renderer from the value itself: an equal one draws the same.
    friend bool operator==(const VisualEffect&, const VisualEffect&) = default;
};

}  // namespace pellucor::platform::ui
