#pragma once

// The Stage Manager page of the General section: whether Stage Manager is
// on and, while it is, a picture of a snapped window beside its strip.

#include <memory>

#include "app/core/mosaq_controller.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

struct StageManagerPage {
    std::shared_ptr<MosaqController> controller = MosaqController::sharedPointer();

    // The left half of the room a pretend 1600 × 1000 screen with a 0.12
    // strip on the left leaves, full height, in unit coordinates.
    static Rect besideStripPlace();

    platform::ui::View body() const;
};

}  // namespace pellucor
