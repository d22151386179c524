#pragma once

// The screen pictures of the General pages: their width over height (the
// first display's, kept between 0.5 and 3; 1.6 without a display or with
// one that is not higher than 0); `pageScene` sizes a scene to the page's
// width.

#include <vector>

#include "app/core/mosaq_display.h"
#include "app/settings/pages/page_support.h"

namespace pellucor {

double generalSceneAspect(const std::vector<MosaqDisplay>& displays);

}  // namespace pellucor
