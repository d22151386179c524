#pragma once

// The settings window's sidebar: the search field, the header with the
// product's mark, version and a status dot, and one row per section the
// search lists (or the line saying nothing matched). Return in the field
// shows the first listed section's list column.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SettingsSidebar {
    std::shared_ptr<MosaqSettingsRouter> router;
    std::shared_ptr<MosaqController> controller;

    // One word for the header's dot: "Ready", "Off for now", "Screen locked"…
    static std::string statusWord(const MosaqState& state);
    // The dot is green only with everything on, allowed and unlocked.
    static bool isReady(const MosaqState& state);
    // The first word of the version, or the whole text when it has none.
    static std::string versionWord(const std::string& version);

    platform::ui::View body() const;
};

}  // namespace pellucor
