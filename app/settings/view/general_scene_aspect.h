#pragma once

// The screen pictures of the General pages: their width over height (the
// first display's, kept between 0.5 and 3; 1.6 without a display or with
// one that is not higher than 0), and a scene sized to the page's width.

#include <vector>

#include "app/core/mosaq_display.h"
#include "app/menubar/screen_scene.h"
#include "platform/ui/view.h"

namespace pellucor {

double generalSceneAspect(const std::vector<MosaqDisplay>& displays);

// As wide as the page, as high as its aspect asks.
platform::ui::View pageScene(const ScreenScene& scene);

}  // namespace pellucor
