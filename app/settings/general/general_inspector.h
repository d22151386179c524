#pragma once

// The General section's detail: the page of one topic, everything in it
// tinted with the topic's colour.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/view.h"

namespace pellucor {

struct GeneralInspector {
    MosaqGeneralTopic topic;
    // Always the shared controller outside tests.
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();

    platform::ui::View body() const;
};

}  // namespace pellucor
