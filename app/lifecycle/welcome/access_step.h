#pragma once

// The welcome's Accessibility page: why the permission is needed, a small
// picture of the System Settings row where it is switched on, the button
// that asks for it, and the confirmation once it is granted. Everything
// follows the welcome model's `accessibilityAllowed`.

#include <string>

#include "platform/ui/view.h"

namespace pellucor {

struct AccessStep {
    // The pane's name on the running system (renamed from major version 27).
    static std::string paneName();

    platform::ui::View body() const;
};

}  // namespace pellucor
