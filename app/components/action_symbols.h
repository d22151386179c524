#pragma once

// The system symbol that stands for a window action or a shortcut target
// wherever the interface shows one. Actions with a place of their own on the
// screen have none: their pictogram is the place itself.

#include <optional>
#include <string>

#include "layout/shortcut_target.h"
#include "layout/window_action.h"

namespace pellucor {

std::optional<std::string> pictogramSymbol(WindowAction action);
std::optional<std::string> pictogramSymbol(const ShortcutTarget& target);

}  // namespace pellucor
