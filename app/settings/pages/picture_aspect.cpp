/*
 * Fits scenes to a ratio, optionally under a height limit, and picks a ratio that suits a given
 * orientation.
 */
#include "app/settings/pages/picture_aspect.h"

#include <algorithm>
#include <cmath>

namespace pellucor {

platform::ui::View PictureAspect::fitted(platform::ui::View scene, double ratio) {
    return scene.aspectRatio(ratio, platform::ui::ContentMode::fit);
}

platform::ui::View PictureAspect::fittedWithin(platform::ui::View scene, double ratio, double tallest) {
    using platform::ui::Frame;
    return fitted(std::move(scene), ratio).frame(Frame().idealHeight(tallest).maxHeight(tallest));
}

// The fallbacks are reciprocals, 1 / 1.6 = 0.625. A square ratio of 1 is kept for landscape but
// becomes 0.625 for portrait.
double PictureAspect::oriented(double ratio, ScreenOrientation orientation) {
    if (orientation == ScreenOrientation::landscape) return ratio >= 1 ? ratio : 1.6;
    return ratio < 1 ? ratio : 0.625;
}

}  // namespace pellucor
