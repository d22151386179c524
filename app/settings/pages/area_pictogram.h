#pragma once

// The small drawing at the start of an edge or corner row: a screen outline,
// the place the area's choice puts a window in, and an accent bar or square
// marking the edge or corner itself. Hidden from assistive technology; the
// row carries the words.

#include "layout/snap_area_layout.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AreaPictogram {
    SnapDirectional directional = SnapDirectional::top;
    SnapAreaChoice choice;
    double aspect = 1.6;
    double width = 34;

    // The edge or corner marker's frame in a drawing of width × height.
    static Rect markerRect(SnapDirectional directional, double width, double height);
    // The target's frame, none when the choice yields no action.
    static std::optional<Rect> targetRect(const SnapAreaChoice& choice, double aspect, double width, double height);
    platform::ui::View body() const;
};

}  // namespace pellucor
