#include "app/settings/pages/page_support.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

std::shared_ptr<MosaqController> pageController(const std::shared_ptr<MosaqController>& controller) {
    return controller ? controller : MosaqController::sharedPointer();
}

MosaqPreferences& pagePreferences(MosaqPreferences* preferences, MosaqController& controller) {
    return preferences ? *preferences : controller.preferences();
}

double generalSceneAspect(const std::vector<MosaqDisplay>& displays) {
    constexpr double fallback = 1.6;
    if (displays.empty()) return fallback;
    const Rect& frame = displays.front().frame;
    if (!(frame.height() > 0)) return fallback;
    const double ratio = frame.width() / frame.height();
    if (!std::isfinite(ratio)) return fallback;
    return std::clamp(ratio, 0.5, 3.0);
}

double pagePictureAspect(const MosaqState& state) { return generalSceneAspect(state.displays); }

platform::ui::View pageScene(const ScreenScene& scene) {
    return platform::ui::View(scene).aspectRatio(scene.aspect, platform::ui::ContentMode::fit);
}

}  // namespace pellucor
