#pragma once

// How a saved layout is drawn wherever it is listed, in the panel and in the
// settings: a small pictogram of its display with its windows, the first
// saved window on top; and the one line that sums up its windows and
// display. Both read only the layout they are given.

#include <string>

#include "layout/saved_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

// `screenAspect` of the layout's saved display.
double layoutAspect(const SavedLayout& layout);

struct LayoutPictogram {
    SavedLayout layout;
    double width = 34;

    platform::ui::View body() const;
};

// "1 window" or "N windows", then " · " and the display's name.
std::string windowsSummary(const SavedLayout& layout);

}  // namespace pellucor
