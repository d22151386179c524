#pragma once

// Small drawings of where a window goes: a little screen with a place on it.
// An action's place comes from the snap calculator run on a pretend screen,
// so the drawing always agrees with what the action really does.

#include <optional>
#include <string>

#include "layout/window_action.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/view.h"

namespace pellucor {

// A width-over-height ratio safe to divide by and to divide with: at least
// 0.1 (as the pretend screen is), at most 3200 (so that screen is still a
// point tall), and the usual 1.6 for a ratio that is not a number.
double pictogramAspect(double aspect);

// The action's place as a unit rectangle (origin top left, y down) on a
// screen of the given ratio. Pure; any thread.
Rect pictogramRect(WindowAction action, double aspect);

// round(width ÷ aspect) with the aspect made safe; 0 for a width that is not
// a positive number.
double pictogramHeight(double width, double aspect);

struct PlacePictogram {
    Rect place;
    std::optional<std::string> symbol;
    double aspect = 1.6;
    double width = 31;
    bool onAccent = false;

    platform::ui::View body() const;
    friend bool operator==(const PlacePictogram&, const PlacePictogram&) = default;
};

struct ActionPictogram {
    WindowAction action = WindowAction::leftHalf;
    double aspect = 1.6;
    double width = 31;
    bool onAccent = false;

    platform::ui::View body() const;
    friend bool operator==(const ActionPictogram&, const ActionPictogram&) = default;
};

}  // namespace pellucor
