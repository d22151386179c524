/*
 * Fills the welcome window controller's set of callbacks with calls to the menu bar, settings,
 * main menu and welcome views; the shared objects are looked up when a callback runs, not when the
 * set is built.
 */
#include "app/lifecycle/welcome/mosaq_welcome_surroundings.h"

#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "app/menubar/menu_bar_controller.h"
#include "app/settings/main_menu.h"
#include "app/settings/settings_window_controller.h"

namespace pellucor {

MosaqWelcomeWindowController::Surroundings mosaqWelcomeSurroundings() {
    MosaqWelcomeWindowController::Surroundings surroundings;
    surroundings.closePanel = [] { MenuBarController::shared().closePanel(); };
    surroundings.settingsWindowIsUp = [] {
        const MosaqSettingsWindow* window = SettingsWindowController::shared().window();
        // The pointer may be null. A miniaturized window counts as up although it isn't visible.
        return window && (window->isVisible() || window->isMiniaturized());
    };
    surroundings.mainMenu = [] { return mainMenu(); };
    surroundings.content = [] { return platform::ui::View(MosaqWelcomeRoot{}); };
    surroundings.card = [] { return platform::ui::View(MosaqWelcomeCard{}); };
    return surroundings;
}

}  // namespace pellucor
