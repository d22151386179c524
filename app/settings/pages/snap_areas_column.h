#pragma once

// The Snap Areas section's list: one row for snapping as a whole with its
// switch, then every edge and corner of a landscape and of a portrait screen
// with what it does.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SnapAreasColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqController> controller;

    // "Off", "On", or "On · hold ⌘ Command to skip".
    static std::string snappingSubtitle(bool on, SnapSkipKey key);
    platform::ui::View body() const;
};

}  // namespace pellucor
