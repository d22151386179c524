#pragma once

// What follows every settings write on these pages: the controller refreshes
// first, then the engine hears which kind of setting changed.

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_window_engine.h"

namespace pellucor {

inline void announceSettingChange(MosaqController& controller, MosaqPreferenceChange change) {
    controller.refresh();
    controller.engine().preferencesChanged(change, controller.preferences());
}

}  // namespace pellucor
