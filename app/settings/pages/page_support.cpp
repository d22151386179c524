/*
 * Supplies the settings pages' fallbacks for the controller and preferences, and fits a screen
 * picture to its own aspect.
 */
#include "app/settings/pages/page_support.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

std::shared_ptr<MosaqController> pageController(const std::shared_ptr<MosaqController>& controller) {
    return controller ? controller : MosaqController::sharedPointer();
}

// The reference is borrowed from the caller's object or from the controller, so whichever supplied
// it must outlive its use.
MosaqPreferences& pagePreferences(MosaqPreferences* preferences, MosaqController& controller) {
    return preferences ? *preferences : controller.preferences();
}

platform::ui::View pageScene(const ScreenScene& scene) {
    return platform::ui::View(scene).aspectRatio(scene.aspect, platform::ui::ContentMode::fit);
}

}  // namespace pellucor
