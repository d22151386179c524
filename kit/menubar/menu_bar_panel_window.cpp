/*
 * Sets the panel's look and level once, at construction, and passes its events through the press
 * guard on their way to the base class.
 */
#include "kit/menubar/menu_bar_panel_window.h"

namespace pellucor {

namespace WindowStyle = platform::render::WindowStyle;

MenuBarPanelWindow::MenuBarPanelWindow(double width, double height)
    : Panel(Rect(0, 0, width, height), WindowStyle::nonactivatingPanel) {
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    // The panel's views draw their own shadow.
    setHasShadow(false);
    setHidesOnDeactivate(false);
    setLevel(platform::WindowLevel::popUpMenu);
}

void MenuBarPanelWindow::sendEvent(const platform::DesktopEvent& event) {
    // A left release without a press comes back as two events, a press and then the release.
    for (const auto& delivered : pressGuard.filter(event))
        Panel::sendEvent(delivered);
}

}  // namespace pellucor
