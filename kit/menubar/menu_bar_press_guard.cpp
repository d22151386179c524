#include "kit/menubar/menu_bar_press_guard.h"

#include <algorithm>

namespace pellucor {

std::vector<platform::DesktopEvent> MenuBarPressGuard::filter(const platform::DesktopEvent& event) {
    using T = platform::DesktopEvent::Type;
    std::vector<platform::DesktopEvent> events;
    if (event.type == T::leftMouseUp && !pressed) {
        // Same place, flags, time and window; no pressure is carried, so none to copy.
        platform::DesktopEvent press = event;
        press.type = T::leftMouseDown;
        press.clickCount = std::max(1, event.clickCount);
        events.push_back(press);
    } else if (event.type == T::leftMouseDown) {
        pressed = true;
    }
    events.push_back(event);
    if (event.type == T::leftMouseUp) pressed = false;
    return events;
}

}  // namespace pellucor
