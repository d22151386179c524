/*
 * Reads activity and activation policy afresh on each key press and returns false, the event
 * unhandled, before the base menu can match an item.
 */
#include "app/settings/front_app_menu.h"

#include "platform/desktop/application.h"

namespace pellucor {

bool FrontAppMenu::performKeyEquivalent(const platform::DesktopEvent& event) {
    auto& application = platform::Application::shared();
    if (!application.isActive()) return false;
    if (application.activationPolicy() != platform::ActivationPolicy::regular) return false;
    return Menu::performKeyEquivalent(event);
}

}  // namespace pellucor
