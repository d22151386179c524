#pragma once

// What the window hosting a tree shows outside it for the views: a menu
// opened from its button, as a pop-up window under the button, and a
// confirmation as the window's own alert. The window puts its presenter in
// the host's environment; a host without one (a test's) opens no menu and
// draws a confirmation in the tree.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/environment.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

struct MenuPresentation {
    std::vector<MenuItem> items;
    // The menu's button, in host coordinates (top left, y down).
    Rect anchor;
};

struct ConfirmationPresentation {
    std::string title;
    std::string message;
    // Each ends the confirmation before it acts; the last is Cancel.
    std::vector<DialogButton> buttons;
};

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    virtual void presentMenu(MenuPresentation menu) = 0;
    // One confirmation at a time; `dismissConfirmation` ends the one shown,
    // if any (it may have ended already).
    virtual void presentConfirmation(ConfirmationPresentation confirmation) = 0;
    virtual void dismissConfirmation() = 0;
};

inline const EnvironmentKey<std::shared_ptr<WindowPresenter>> windowPresenterKey{"ui.windowPresenter", nullptr};

}  // namespace pellucor::platform::ui
