#pragma once

// The application's main menu, present only while the application is
// regular (while the settings window is open): the app menu, Edit and
// Window. Built once, on first need, and installed the same way each time.

#include <functional>
#include <memory>
#include <optional>

#include "app/settings/front_app_menu.h"
#include "app/settings/mosaq_settings_section.h"

namespace pellucor {

struct MainMenuActions {
    // Shows the settings window, on a section or where it was left.
    std::function<void(std::optional<MosaqSettingsSection>)> showSettings;
    // "Check for Updates…" is in the menu only when this is true at build time.
    bool updatesConfigured = false;
    std::function<void()> checkForUpdates;
};

// The three menus, built from `actions`.
std::shared_ptr<FrontAppMenu> buildMainMenu(const MainMenuActions& actions);
// The process's main menu, built on first use over the shared settings
// window and updater.
const std::shared_ptr<FrontAppMenu>& mainMenu();
// Sets the main menu, then turns the application regular; nothing when it
// already is regular.
void installMainMenu();
// The reverse: no main menu, an accessory application again.
void removeMainMenu();

}  // namespace pellucor
