#pragma once

// The Apps section's detail page: one application, whether it is ignored
// (with the switch that changes it), and where it is installed.

#include <memory>
#include <optional>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AppInspector {
    std::optional<std::string> bundleID;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();

    void setIgnored(const std::string& shown, bool ignored) const;
    // The title the page shows for the chosen application: its name, or
    // "Apps" when none is shown.
    static std::string title(const MosaqPreferences& preferences, const std::optional<std::string>& chosen);

    platform::ui::View body() const;
};

}  // namespace pellucor
