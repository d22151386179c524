#pragma once

// The welcome's last page: press the left-half shortcut and the welcome
// window itself glides there; the page then names the place and suggests
// three more shortcuts. "Done" ends the flow.

#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace pellucor {

struct TryStep {
    // The left-half shortcut's text, or "a shortcut" without one.
    static std::string leftHalfText();
    // Right half, maximise and centre as an "or" list; "another" when none has a shortcut.
    static std::string suggestions();
    // The page's paragraph in its current phase.
    static std::string paragraph();

    platform::ui::View body() const;
};

}  // namespace pellucor
