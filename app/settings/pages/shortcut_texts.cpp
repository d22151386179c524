/*
 * Answers whether a target's keys are taken and by whom. The first comes from the engine's list in
 * the controller state, the second from the stored preferences, and neither lookup checks the
 * other.
 */
#include "app/settings/pages/shortcut_texts.h"

#include <algorithm>

#include "platform/foundation/utf8.h"

namespace pellucor {

bool ShortcutTexts::taken(const MosaqState& state, const ShortcutTarget& target) {
    const auto& list = state.engine.shortcutsTaken;
    return std::find(list.begin(), list.end(), target) != list.end();
}

std::optional<std::string> ShortcutTexts::ownHolder(const MosaqPreferences& preferences, const ShortcutTarget& target) {
    const auto keys = preferences.shortcut(target);
    if (!keys) return std::nullopt;
    const auto holder = preferences.shortcutOwner(*keys, target);
    if (!holder) return std::nullopt;
    if (auto id = holder->layoutID()) {
        // Falls back to the raw id when the layout is not found. Isolation keeps a right-to-left
        // name from reordering the text around it.
        auto layout = preferences.layout(*id);
        return platform::directionIsolated(layout ? layout->name : *id);
    }
    return std::string(holder->title());
}

std::string ShortcutTexts::holderName(const MosaqPreferences& preferences, const ShortcutTarget& target) {
    return ownHolder(preferences, target).value_or("Another app");
}

}  // namespace pellucor
