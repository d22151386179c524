#pragma once

// The application's mark on its accent tile, as the panel's header shows it:
// three rounded blocks, the last in the lighter ink.

#include "platform/ui/view.h"

namespace pellucor {

struct PanelMarkTile {
    double size = 34;

    platform::ui::View body() const;
};

}  // namespace pellucor
