#pragma once

// The menu-bar panel's window: a clear, shadowless, non-activating panel at
// pop-up-menu level on every space that can take key focus without making
// the application active, always draws in the active look, and hands its
// mouse events to the views through the press guard.

#include "kit/menubar/menu_bar_press_guard.h"
#include "platform/render/window.h"

namespace pellucor {

// Collection behaviour bits as the platform numbers them.
namespace WindowCollection {
inline constexpr unsigned canJoinAllSpaces = 1, stationary = 16, ignoresCycle = 64, fullScreenAuxiliary = 256;
}

class MenuBarPanelWindow : public platform::render::Panel {
  public:
    MenuBarPanelWindow(double width, double height);

    bool takesKey = true;
    MenuBarPressGuard pressGuard;
    unsigned collectionBehavior =
        WindowCollection::canJoinAllSpaces | WindowCollection::ignoresCycle | WindowCollection::fullScreenAuxiliary;
    bool releasedWhenClosed = false;
    bool allowsToolTipsWhenApplicationIsInactive = true;

    bool canBecomeKeyWindow() const override { return takesKey; }
    // The panel draws as if key and active whatever is in front.
    bool _hasActiveAppearance() const { return true; }
    bool _hasActiveAppearanceIgnoringKeyFocus() const { return true; }

    void sendEvent(const platform::DesktopEvent& event) override;
};

}  // namespace pellucor
