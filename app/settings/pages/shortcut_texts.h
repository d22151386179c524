#pragma once

// What the Shortcuts pages say about a shortcut: its keys as glyphs, the
// same keys spoken, and who else holds them: another application or one of
// our own actions.

#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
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
    // Which other of our own actions or layouts holds the target's keys as
    // well (a stored duplicate), by the name the pages give it; none when
    // none does.
    static std::optional<std::string> ownHolder(const MosaqPreferences& preferences, const ShortcutTarget& target);
    // Who holds the keys of a target whose keys are taken: one of ours by
    // name, else "Another app".
    static std::string holderName(const MosaqPreferences& preferences, const ShortcutTarget& target);
};

}  // namespace pellucor
