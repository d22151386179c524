#pragma once

// A search field shaped as a pill: a magnifying glass, the field, and a
// clear button while there is text; a focus ring grows outside it on focus.

#include <string>

#include "kit/ui/house_glass.h"

namespace pellucor {

struct SearchPill {
    platform::ui::Binding<std::string> text;
    std::string prompt;
    platform::ui::State<bool> focused{false};

    View body() const;
};

}  // namespace pellucor
