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

    platform::ui::View body() const;
};

}  // namespace pellucor
