#pragma once

// The welcome's shortcuts page: six of the user's shortcuts as tiles, and a
// note that names the ones another application already holds.

#include <optional>
#include <string>
#include <vector>

#include "layout/key_shortcut.h"
#include "layout/shortcut_target.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutsStep {
    static constexpr double gridMaxWidth = 440;

    // Two rows of three, kept for the process's life.
    static const std::vector<std::vector<ShortcutTarget>>& tileRows();
    // The tiles' targets the engine reports as taken, in row order.
    static std::vector<ShortcutTarget> takenTargets();
    // The note under the tiles when some are taken; none when none is, or
    // when none of the taken ones has a shortcut left to name.
    static std::optional<std::string> takenNote(const std::vector<ShortcutTarget>& taken);

    platform::ui::View body() const;
};

}  // namespace pellucor
