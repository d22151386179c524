#pragma once

// The button around a selectable row of a column or sidebar: plain, hover
// kept in the row's state, hover changes on the quick spring and selection
// on the standard one, and the selected trait while selected.

#include <functional>

#include "kit/ui/house.h"
#include "platform/ui/view.h"

namespace pellucor {

platform::ui::View selectableRowButton(const platform::ui::View& label, std::function<void()> choose,
                                       const platform::ui::State<bool>& hovering, bool selected);

}  // namespace pellucor
