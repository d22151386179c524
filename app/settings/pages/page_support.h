#pragma once

// What the settings pages share (the General pages and the Apps column): the
// controller they work on (the shared one unless a test hands in its own) and
// how they draw a screen.

#include <memory>
#include <vector>

#include "app/components/screen_scene.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_display.h"
#include "app/core/mosaq_preferences.h"
#include "platform/ui/view.h"

namespace pellucor {

// The given controller, else the shared one.
std::shared_ptr<MosaqController> pageController(const std::shared_ptr<MosaqController>& controller);
// The given preferences, else the controller's.
MosaqPreferences& pagePreferences(MosaqPreferences* preferences, MosaqController& controller);

// A screen picture as wide as the page and as high as its aspect asks (a
// scroll view offers no height of its own).
platform::ui::View pageScene(const ScreenScene& scene);

}  // namespace pellucor
