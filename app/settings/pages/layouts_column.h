#pragma once

// The Layouts section's list column: the save control, then one row per
// saved layout in the order they were saved, or a card inviting the first.
// The column and the inspector agree on the selected layout: the router's,
// while it names a saved one, else the first.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "layout/saved_layout.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

// The selected layout for a router id; the router is not changed.
std::optional<SavedLayout> selectedLayout(const MosaqPreferences& preferences, const std::optional<std::string>& id);

struct LayoutColumnRow {
    SavedLayout layout;
    std::optional<KeyShortcut> shortcut;
    bool selected = false;
    std::function<void()> choose;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

struct LayoutsColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    // Saves go through it; the shared one outside tests.
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();

    // "Where your windows are, saved", "1 saved", "N saved".
    static std::string subtitle(std::size_t count);

    platform::ui::View body() const;
};

}  // namespace pellucor
