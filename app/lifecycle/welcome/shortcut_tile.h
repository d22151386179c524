#pragma once

// One shortcut on the welcome's shortcuts page: a pictogram of the place,
// its name and its keys (or "No shortcut") on a white card. Works for any
// shortcut target; assistive technology reads it as one element.

#include <optional>
#include <string>

#include "layout/key_shortcut.h"
#include "layout/shortcut_target.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutTile {
    ShortcutTarget target;
    std::optional<KeyShortcut> shortcut;
    double aspect = 1.6;

    // The unit rectangle the pictogram shows for the target.
    static Rect place(const ShortcutTarget& target, double aspect);
    static std::string title(const ShortcutTarget& target);
    // The title, ", " and the spelled-out shortcut, or "no shortcut".
    std::string accessibilityText() const;

    platform::ui::View body() const;
};

}  // namespace pellucor
