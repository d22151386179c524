#pragma once

// One shortcut target in the Shortcuts column: a small picture of what it
// does, its title with an amber warning while another application holds its
// keys, and the keys themselves.

#include <functional>
#include <optional>

#include "layout/key_shortcut.h"
#include "layout/shortcut_target.h"
#include "layout/todo_strip.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutColumnRow {
    ShortcutTarget target;
    std::optional<KeyShortcut> shortcut;
    bool taken = false;
    // Of a taken shortcut: which of our own holds the keys too, if one does.
    std::optional<std::string> ownHolder;
    double aspect = 1.6;
    TodoStrip::Side side = TodoStrip::Side::right;
    bool selected = false;
    std::function<void()> choose;
    platform::ui::State<bool> hovering{false};

    // The place its pictogram marks, a unit rectangle from the top left.
    static Rect place(const ShortcutTarget& target, double aspect, TodoStrip::Side side);
    platform::ui::View body() const;
};

}  // namespace pellucor
