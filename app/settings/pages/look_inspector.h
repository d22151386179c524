#pragma once

// The Look section's detail page for one topic: a picture of a screen, and
// the switch or slider that changes whether windows glide, whether the snap
// preview names the place, and the gap between windows.

#include <memory>
#include <string>
#include <string_view>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/settings/mosaq_settings_router.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/view.h"

namespace pellucor {

struct LookInspector {
    MosaqLookTopic topic;
    std::shared_ptr<MosaqController> controller;
    MosaqPreferences* preferences = nullptr;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();

    static std::string subtitle(MosaqLookTopic topic, const MosaqPreferences& preferences);
    // The title its page shows.
    static std::string_view title(MosaqLookTopic topic);

    platform::ui::View body() const;

  private:
    platform::ui::View moves(double ratio) const;
    platform::ui::View preview(double ratio) const;
    platform::ui::View gaps(double ratio) const;
};

}  // namespace pellucor
