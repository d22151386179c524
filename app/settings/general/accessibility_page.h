#pragma once

// The Accessibility page of the General section: whether Pellucor Mosaq may
// move other applications' windows, the way to allow it, the restart that
// finishes a grant, and what the permission is used for.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/lifecycle/mosaq_relaunch.h"
#include "platform/ui/view.h"

namespace pellucor {

struct AccessibilityPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();
    std::shared_ptr<MosaqRelaunch> relaunch = MosaqRelaunch::sharedPointer();

    platform::ui::View body() const;
};

}  // namespace pellucor
