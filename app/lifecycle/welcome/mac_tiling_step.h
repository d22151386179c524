#pragma once

// The welcome's macOS tiling page: whether macOS's own edge tiling is
// active and, when it is (or this application holds it off), the choice
// between handing edge drags over and leaving macOS's tiling on. Choosing
// only sets the model's flag; Continue applies it.

#include "platform/ui/view.h"

namespace pellucor {

struct MacTilingStep {
    // macOS tiling is on, or this application holds it switched off.
    static bool tilingIsOnOrHeld();

    platform::ui::View body() const;
};

}  // namespace pellucor
