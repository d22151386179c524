#pragma once

// The welcome's first page: a screen with three example places, the
// greeting, and the three ways of moving a window with the user's own
// shortcuts and drag modifiers filled in. On a screen too low for it the
// picture gives way, so the dots and Continue stay whole.

#include <string>

#include "app/components/screen_scene.h"
#include "platform/ui/view.h"

namespace pellucor {

struct HelloStep {
    // The picture's height, and how far it gives way on a low screen.
    static constexpr double fullPictureHeight = 200, smallestPictureHeight = 100;

    // The first row's detail: the left-half and whole-screen shortcuts as set now.
    static std::string shortcutsDetail();
    // The third row's detail: the move-from-anywhere modifiers as set now.
    static std::string anywhereDetail();

    platform::ui::View body() const;
};

// A step's picture: the scene framed to the part of `size` its screen
// takes (so the outline is the screen's own), cut to a rounded rectangle of
// radius 16 and outlined inside it by a faint hairline.
platform::ui::View welcomePicture(const ScreenScene& scene, Size size);

}  // namespace pellucor
