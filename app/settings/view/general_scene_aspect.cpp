#include "app/settings/view/general_scene_aspect.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

double generalSceneAspect(const std::vector<MosaqDisplay>& displays) {
    constexpr double fallback = 1.6;
    if (displays.empty()) return fallback;
    const Rect& frame = displays.front().frame;
    // Not-a-number sizes fail both tests and fall back too.
    if (!(frame.height() > 0) || !std::isfinite(frame.width() / frame.height())) return fallback;
    return std::min(std::max(frame.width() / frame.height(), 0.5), 3.0);
}

}  // namespace pellucor
