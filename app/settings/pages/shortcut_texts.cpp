#include "app/settings/pages/shortcut_texts.h"

#include <algorithm>

namespace pellucor {

bool ShortcutTexts::taken(const MosaqState& state, const ShortcutTarget& target) {
    const auto& list = state.engine.shortcutsTaken;
    return std::find(list.begin(), list.end(), target) != list.end();
}

}  // namespace pellucor
