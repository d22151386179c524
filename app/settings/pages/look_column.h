#pragma once

// The Look section's list column: Moves, Preview and Gaps, each with what it
// is set to now, choosing the topic the inspector shows.

#include <memory>
#include <string>

#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LookColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    MosaqPreferences* preferences = nullptr;

    // "None", or the whole points followed by " pt".
    static std::string gapText(double gap);

    platform::ui::View body() const;
};

}  // namespace pellucor
