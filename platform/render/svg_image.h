#pragma once

// Turns the text of a vector picture (SVG) into a bitmap image of the view
// layer at the picture's own size in points (one pixel per point).

#include <optional>
#include <string_view>

#include "platform/ui/view.h"

namespace pellucor::platform::render {

// None when the text is not a picture that can be drawn.
std::optional<ui::Image> decodeSvgImage(std::string_view text);

}  // namespace pellucor::platform::render
