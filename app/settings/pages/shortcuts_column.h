#pragma once

// The Shortcuts section's list: every target with a global shortcut of its
// own (the window actions by family, the Todo commands, the size picker),
// how many differ from the recommended set, and a way back to that set.

#include <cstddef>
#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct ShortcutsColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    // "The recommended set", "1 changed from the recommended set", …
    static std::string subtitle(std::size_t changed);
    // Clears every override, then refreshes and tells the engine.
    void restoreRecommended() const;
    platform::ui::View body() const;
};

}  // namespace pellucor
