#pragma once

// The settings window's root: the sidebar, 216 points wide, beside the
// detail, which shows the chosen section's list column or, while one of its
// entries is open, that entry's page. Which one is the router's state; a new
// place builds the detail afresh. The whole never goes below 760 × 520.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqSettingsView {
    static constexpr double sidebarWidth = 216;
    static constexpr double minimumWidth = 760;
    static constexpr double minimumHeight = 520;
    static constexpr const char* sidebarIdentifier = "settings.sidebar";

    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();
    // The shared controller outside tests.
    std::shared_ptr<MosaqController> controller;

    // The main bundle's short version text, or empty when it has none.
    static std::string appVersion();

    platform::ui::View body() const;
};

}  // namespace pellucor
