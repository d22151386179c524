#pragma once

// The Layouts section's detail side: the page of the selected layout, a
// fresh one for each layout, or an invitation to save the first.

#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LayoutInspector {
    std::optional<std::string> id;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();

    // The title the page shows: the selected layout's name, or "Layouts"
    // when none is saved.
    static std::string title(const MosaqPreferences& preferences, const std::optional<std::string>& id);

    platform::ui::View body() const;
};

}  // namespace pellucor
