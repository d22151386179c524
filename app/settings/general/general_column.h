#pragma once

// The General section's list column: one row per General topic in four
// modules, each with a one-line summary worked out afresh on every redraw,
// the chosen topic's row selected; choosing a row opens its page.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/general/login_status_watch.h"
#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct GeneralColumn {
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    // None: the controller's.
    MosaqPreferences* preferences = nullptr;
    platform::ui::State<platform::LoginItemStatus> loginStatus{readLoginStatus()};

    struct Summaries {
        const MosaqState& state;
        const MosaqPreferences& preferences;
        bool showsIcon;
        platform::LoginItemStatus loginStatus;
    };
    static std::string subtitle(MosaqGeneralTopic topic, const Summaries& from);

    platform::ui::View body() const;
};

}  // namespace pellucor
