#pragma once

// The product switch, the first page of the General section: shortcuts and
// snap areas on or off, a picture of what they do, and a way to quit.

#include <memory>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/settings/mosaq_settings_router.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqPowerPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::sharedPointer();

    // Left half, top right and bottom right on a screen of `aspect`.
    static std::vector<Rect> places(double aspect);
    // Writes the preference, hands macOS tiling over or back, then refreshes.
    static void setEnabled(MosaqController& controller, bool enabled);

    platform::ui::View body() const;
};

}  // namespace pellucor
