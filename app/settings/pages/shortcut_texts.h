#pragma once

// What the Shortcuts pages say about a shortcut: its keys as glyphs, the
// same keys spoken, and whether another application holds them.

#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "layout/key_shortcut.h"
#include "layout/shortcut_target.h"

namespace pellucor {

struct ShortcutTexts {
    ShortcutTexts() = delete;
    // "⌃⌥←".
    static std::string keys(const KeyShortcut& shortcut) { return shortcut.modifiers.glyphs() + shortcut.key.name(); }
    // "Control-Option ←".
    static std::string spoken(const KeyShortcut& shortcut) {
        return shortcut.modifiers.names() + " " + shortcut.key.name();
    }
    static bool taken(const MosaqState& state, const ShortcutTarget& target);
};

}  // namespace pellucor
