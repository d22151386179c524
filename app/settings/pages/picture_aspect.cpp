#include "app/settings/pages/picture_aspect.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

double PictureAspect::ofDisplays(const std::vector<MosaqDisplay>& displays) {
    if (displays.empty()) return 1.6;
    const Rect& frame = displays.front().frame;
    // A frame that is not a number would slip through the clamp.
    if (!(frame.height() > 0) || !std::isfinite(frame.width() / frame.height())) return 1.6;
    return std::min(std::max(frame.width() / frame.height(), 0.5), 3.0);
}

platform::ui::View PictureAspect::fitted(platform::ui::View scene, double ratio) {
    return scene.aspectRatio(ratio, platform::ui::ContentMode::fit);
}

platform::ui::View PictureAspect::fittedWithin(platform::ui::View scene, double ratio, double tallest) {
    using platform::ui::Frame;
    return fitted(std::move(scene), ratio).frame(Frame().idealHeight(tallest).maxHeight(tallest));
}

double PictureAspect::oriented(double ratio, ScreenOrientation orientation) {
    if (orientation == ScreenOrientation::landscape) return ratio >= 1 ? ratio : 1.6;
    return ratio < 1 ? ratio : 0.625;
}

}  // namespace pellucor
