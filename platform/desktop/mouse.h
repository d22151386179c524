#pragma once

// The pointer and the mouse of the simulated desktop: where the pointer is,
// which buttons and modifier keys are held, and the delivery of every mouse
// event in the platform's order: event taps first (any may swallow it), then
// global monitors (for events bound for other applications), then the window
// under the pointer. Other applications move their windows themselves when
// their title bar is dragged (the title bar held below the menu bar of the
// display under the pointer, as the window server holds it) and resize them
// from their edges, so watchers only see the window list change. The
// pointer stays on the displays: an event beyond them is taken at the
// nearest point of one. Main thread only.

#include <optional>

#include "platform/desktop/window_list.h"

namespace pellucor::platform {

class Mouse {
  public:
    enum Buttons : unsigned { left = 1, right = 2 };
    // How deep another application's title bar is, and how close to an edge
    // a press resizes.
    static constexpr double titleBarHeight = 28, edgeGrip = 5;
    // How much of a dragged title bar stays over the pointer's display.
    static constexpr double titleBarKept = 40;

    Mouse() = delete;
    static Point location();
    static unsigned pressedButtons();
    static unsigned modifierFlags();
    static void setModifierFlags(unsigned flags);

    // Stamps the time (when none is given) and the held keys, then delivers.
    // Answers whether a tap let the event through.
    static bool post(DesktopEvent event);
    static bool post(DesktopEvent::Type type, Point location, unsigned modifierFlags = 0);
    // The displays changed: a pointer left off them moves onto the nearest
    // (no event, as the window server moves it), ending a drag of another
    // application's window.
    static void displaysChanged();
    static void reset();
};

}  // namespace pellucor::platform
