#pragma once

// The platform's named colours that views ask for by role (they follow the
// appearance like the platform's own): the system green, the secondary
// label colour and the user's accent colour.

#include "platform/ui/color.h"

namespace pellucor::platform::ui {

struct SystemColors {
    SystemColors() = delete;
    static const Color& green();
    static const Color& secondary();
    static const Color& accent();
};

}  // namespace pellucor::platform::ui
