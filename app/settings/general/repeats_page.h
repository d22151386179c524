#pragma once

// The Repeats page of the General section: what pressing a shortcut again
// does, pictured on the first display's shape, with the chooser that sets
// it and tells the engine.

#include <memory>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "layout/repeat_mode.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct RepeatsPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    // None: the controller's.
    MosaqPreferences* preferences = nullptr;

    // The windows the picture shows for `mode`, the front one first.
    static std::vector<Rect> places(RepeatMode mode, double aspect);
    static std::string label(RepeatMode mode);
    // Writes the mode, refreshes the controller, then tells its engine.
    static void choose(MosaqController& controller, RepeatMode mode);

    platform::ui::View body() const;
};

}  // namespace pellucor
