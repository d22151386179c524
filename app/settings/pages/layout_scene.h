#pragma once

// The larger picture of a saved layout on its page: a screen scene of its
// windows on its display, labelled with the layout's name.

#include "layout/saved_layout.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LayoutScene {
    SavedLayout layout;

    platform::ui::View body() const;
};

}  // namespace pellucor
