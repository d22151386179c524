#pragma once

// A blur of what lies behind a view whose strength follows a mask, as a
// renderer node: the full radius where the mask is opaque, none where it is
// clear. The mask is a column of opacities from the view's top to its
// bottom, stretched over its height. It takes the size it is offered.

#include <vector>

#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct VariableBlur {
    double radius = 0;
    std::vector<double> mask;  // top to bottom; empty: blurs nothing
    bool normalizeEdges = true;

    View body() const { return ColorView(Color::clear()); }
    // Drawn by the renderer from the value itself: an equal one draws the same.
    friend bool operator==(const VariableBlur&, const VariableBlur&) = default;
};

}  // namespace pellucor::platform::ui
