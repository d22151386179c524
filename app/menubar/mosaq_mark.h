#pragma once

// The application's mark for its status item: a tall block on the left and
// two stacked blocks on the right, the lower one in the lighter ink.

#include "kit/menubar/pellucor_mark.h"

namespace pellucor {

struct MosaqMark {
    MosaqMark() = delete;

    static const PellucorGlyph& glyph();
    // The status item's template image, 18 points high.
    static TemplateImage statusImage();
};

}  // namespace pellucor
