#pragma once

// The Menu bar icon page of the General section: shows or hides the status
// item through its own default, at once and without asking.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MenuBarIconPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();

    platform::ui::View body() const;
};

}  // namespace pellucor
