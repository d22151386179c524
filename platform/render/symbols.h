#pragma once

// System symbols by name, drawn from vector pictograms of our own. A name is
// read whole but for its enclosure and fill ("xmark.circle.fill": an x in a
// filled circle); no shorter name stands in for a longer one. A name we have
// no pictogram for draws a visible placeholder and is logged once.

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/canvas.h"

namespace pellucor::platform::render {

class Symbols {
  public:
    // True when `name` has a pictogram of its own (not the placeholder).
    static bool knows(std::string_view name);
    // Draws the symbol into `box` (points), in `color`; `weight` 100...900
    // thickens the strokes.
    static void draw(Canvas& canvas, std::string_view name, const Rect& box, RGBA color, int weight = 400);
    // Names that were asked for and drawn as placeholders, in order.
    static std::vector<std::string> unknownNames();
};

}  // namespace pellucor::platform::render
