#pragma once

// The kit's two surfaces and the highlight they share: `HouseGlass`, a
// frosted pane behind floating cards and windows; `HouseModule`, a raised,
// lighter tile on glass or on a page; `TopEdgeHighlight`, the light line that
// fades down from the top edge; and `HouseFrost`, the blurred backdrop of the
// glass. Each is a background that takes the size of the view it is put on.

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

using platform::ui::Shape;
using platform::ui::View;

struct TopEdgeHighlight {
    Shape shape;
    Color color;
    View body() const;
};

// A frosted backdrop of what lies behind the window, active whether or not the
// window is key.
struct HouseFrost {
    View body() const;
};

struct HouseGlass {
    Shape shape;
    bool shadow = true;
    View body() const;
};

struct HouseModule {
    Shape shape;
    bool hovering = false;
    bool pressed = false;
    bool lifted = false;
    View body() const;
};

// `view` on a module with continuous corners of `cornerRadius`, never pressed.
View houseModule(const View& view, double cornerRadius, bool hovering = false, bool lifted = false);

}  // namespace pellucor
