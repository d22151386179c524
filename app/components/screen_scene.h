#pragma once

// A larger illustration of a screen: the desktop picture, a menu bar,
// frosted windows at given places with a label and a symbol on the front
// one, and a glowing marker for a snap area.

#include <optional>
#include <string>
#include <vector>

#include "layout/snap_area_layout.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ScreenScene {
    // Unit rectangles of the windows below the menu bar, the front window first.
    std::vector<Rect> places;
    double aspect = 1.6;
    std::optional<std::string> label;
    std::optional<SnapDirectional> area;
    std::optional<std::string> symbol;
    // Between windows, in points of a screen 1512 points wide.
    double gap = 10;
    double cornerRadius = 16;

    // The largest size of the scene's ratio within `offered`.
    static Size fittedSize(Size offered, double aspect);
    static double menuBarHeight(double height);
    // A window's rectangle in a scene of `size`, its gap taken off and at least 4 points each way.
    static Rect windowRect(const Rect& place, Size size, double gap);
    // The snap-area marker: a bar along an edge, a dot in a corner.
    static Rect markerRect(SnapDirectional area, Size size);

    platform::ui::View body() const;

  private:
    platform::ui::View scene(Size size) const;
};

}  // namespace pellucor
