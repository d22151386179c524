#pragma once

// A small drawing of a saved layout: its windows on its display, front window
// on top, in the pictogram's look.

#include "layout/saved_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

struct PanelLayoutPictogram {
    SavedLayout layout;
    double width = 31;

    platform::ui::View body() const;
};

// "1 window" or "N windows", then " · " and the layout's display name.
std::string panelWindowsSummary(const SavedLayout& layout);

}  // namespace pellucor
