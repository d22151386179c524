#pragma once

// The button every list row of these pages stands in: the row's label on a
// rounded fill in the page's tint while selected or the well while hovered,
// selected for assistive technology too.

#include <functional>

#include "platform/ui/color.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct PageRowLook {
    platform::ui::Color tint;
    double cornerRadius;
};

platform::ui::View pageRowButton(platform::ui::View label, std::function<void()> choose, bool selected,
                                 const platform::ui::State<bool>& hovering, const PageRowLook& look);

}  // namespace pellucor
