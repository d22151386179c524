#pragma once

// Stand-ins for the General section's list column and detail host until
// they come: the column lists every General topic and chooses one through
// the router; the detail names the chosen topic in its colours.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/view.h"

namespace pellucor {

struct GeneralColumn {
    std::shared_ptr<MosaqSettingsRouter> router;
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;

    platform::ui::View body() const;
};

struct GeneralInspector {
    MosaqGeneralTopic topic;

    platform::ui::View body() const;
};

}  // namespace pellucor
