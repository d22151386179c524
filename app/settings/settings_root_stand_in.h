#pragma once

// A stand-in for the settings window's root view until the split view comes:
// a sidebar listing the sections the router's search text lists (or the
// no-match line), and a detail area with the current place's title. It
// observes the router and changes it only through its setters.

#include <memory>

#include "app/settings/mosaq_settings_router.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SettingsRootStandIn {
    // None: the shared router.
    std::shared_ptr<MosaqSettingsRouter> router;

    platform::ui::View body() const;

    // The title of the router's place: the section's, or the chosen entry's
    // on a detail page ("General › Accessibility").
    static std::string placeTitle(const MosaqSettingsRouter& router);
};

}  // namespace pellucor
