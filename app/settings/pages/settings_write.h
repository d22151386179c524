#pragma once

// The one order every settings control changes a preference in: the
// preference's setter, the controller's refresh, then the engine told which
// kind of change it was. Main thread only.

#include <functional>
#include <memory>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "platform/ui/state.h"

namespace pellucor {

void writeSetting(MosaqController& controller, MosaqPreferenceChange change, const std::function<void()>& setter);

// A switch's binding: it reads the preference on every build and writes it
// in that order.
platform::ui::Binding<bool> settingBinding(std::shared_ptr<MosaqController> controller, MosaqPreferences* preferences,
                                           MosaqPreferenceChange change, bool (MosaqPreferences::*read)() const,
                                           void (MosaqPreferences::*write)(bool));

}  // namespace pellucor
