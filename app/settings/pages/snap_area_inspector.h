#pragma once

// The Snap Areas section's detail: the snapping page, or the page of the
// edge or corner the router's topic names, tinted settings blue.

#include <memory>
#include <string>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_topics.h"
#include "platform/ui/view.h"

namespace pellucor {

struct SnapAreaInspector {
    MosaqSnapTopic topic = MosaqSnapTopic::snapping();
    // The shared controller outside tests; the preferences are its own.
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();

    // The title its page shows: "Snap areas", or the edge's or corner's.
    static std::string title(const MosaqSnapTopic& topic);

    platform::ui::View body() const;
};

}  // namespace pellucor
