/*
 * Builds the application's menus and puts them up or takes them down together with its activation
 * policy. Plain items come from small tables and carry only an action's name, while items that run
 * this program's own code are closures over the given actions. mainMenu ties those actions to the
 * shared settings window and updater and keeps the one menu built from them, which installMainMenu
 * hands to the application each time.
 */
#include "app/settings/main_menu.h"

#include <string>
#include <vector>

#include "app/core/mosaq_updater.h"
#include "app/settings/settings_window_controller.h"
#include "platform/desktop/application.h"

namespace pellucor {

namespace {

using platform::DesktopEvent;
using platform::MenuItem;

struct PlainItem {
    const char* title;  // empty: a separator
    const char* action;
    const char* key;
    // Rows that leave this out get the platform's default; only "Hide Others" and "Redo" set their
    // own, as they share a key with another item.
    unsigned mask = MenuItem::defaultModifierMask;
};

void addPlainItems(platform::Menu& menu, const std::vector<PlainItem>& items) {
    for (const auto& item : items) {
        // Compared as a string, since comparing two char pointers would test their addresses and
        // not their text.
        if (std::string(item.title).empty()) {
            menu.addItem(MenuItem::separator());
            continue;
        }
        auto added = std::make_shared<MenuItem>(item.title, item.action, item.key);
        added->setKeyEquivalentModifierMask(item.mask);
        menu.addItem(std::move(added));
    }
}

// An item titled as the menu, holding it.
void addSubmenu(platform::Menu& into, std::shared_ptr<platform::Menu> menu) {
    // The title is read before the menu is moved from on the next line.
    auto holder = std::make_shared<MenuItem>(menu->title(), "", "");
    holder->setSubmenu(std::move(menu));
    into.addItem(std::move(holder));
}

constexpr unsigned optionCommand = DesktopEvent::optionFlag | DesktopEvent::commandFlag;
constexpr unsigned shiftCommand = DesktopEvent::shiftFlag | DesktopEvent::commandFlag;

std::shared_ptr<platform::Menu> appMenu(const MainMenuActions& actions) {
    auto menu = std::make_shared<platform::Menu>("Pellucor Mosaq");
    // A copy, so the closures below still own the function once `actions` is gone. It may be
    // empty, and calling an empty std::function throws, hence the tests before each call.
    auto show = actions.showSettings;
    menu->addItem(std::make_shared<ClosureMenuItem>("About Pellucor Mosaq", "", [show] {
        if (show) show(MosaqSettingsSection::about);
    }));
    if (actions.updatesConfigured) {
        menu->addItem(std::make_shared<ClosureMenuItem>("Check for Updates…", "", actions.checkForUpdates));
    }
    menu->addItem(MenuItem::separator());
    menu->addItem(std::make_shared<ClosureMenuItem>("Settings…", ",", [show] {
        if (show) show(std::nullopt);
    }));
    addPlainItems(*menu, {
                             {"", "", ""},
                             {"Hide Pellucor Mosaq", "hide:", "h"},
                             {"Hide Others", "hideOtherApplications:", "h", optionCommand},
                             {"Show All", "unhideAllApplications:", ""},
                             {"", "", ""},
                             {"Quit Pellucor Mosaq", "terminate:", "q"},
                         });
    return menu;
}

std::shared_ptr<platform::Menu> editMenu() {
    auto menu = std::make_shared<platform::Menu>("Edit");
    addPlainItems(*menu, {
                             {"Undo", "undo:", "z"},
                             {"Redo", "redo:", "z", shiftCommand},
                             {"", "", ""},
                             {"Cut", "cut:", "x"},
                             {"Copy", "copy:", "c"},
                             {"Paste", "paste:", "v"},
                             {"Select All", "selectAll:", "a"},
                         });
    return menu;
}

std::shared_ptr<platform::Menu> windowMenu() {
    auto menu = std::make_shared<platform::Menu>("Window");
    addPlainItems(*menu, {
                             {"Close", "performClose:", "w"},
                             {"Minimise", "performMiniaturize:", "m"},
                             // Stays although the settings window's zoom button is disabled.
                             {"Zoom", "performZoom:", ""},
                             {"", "", ""},
                             {"Bring All to Front", "arrangeInFront:", ""},
                         });
    return menu;
}

}  // namespace

std::shared_ptr<FrontAppMenu> buildMainMenu(const MainMenuActions& actions) {
    auto menu = std::make_shared<FrontAppMenu>("Main Menu");
    addSubmenu(*menu, appMenu(actions));
    addSubmenu(*menu, editMenu());
    // Kept in a variable because the same menu object goes to two places: into the bar as a
    // submenu, and to the application as its windows menu. A second call of windowMenu would
    // register a menu that is not in the bar.
    auto window = windowMenu();
    addSubmenu(*menu, window);
    platform::Application::shared().setWindowsMenu(window);
    return menu;
}

const std::shared_ptr<FrontAppMenu>& mainMenu() {
    // The static runs its builder on the first call only, and the returned reference stays valid
    // until the process ends.
    static const auto menu = [] {
        MainMenuActions actions;
        // The shared window controller is looked up when an item is chosen, so building the menu
        // does not touch it.
        actions.showSettings = [](std::optional<MosaqSettingsSection> section) {
            SettingsWindowController::shared().show(section);
        };
        // Read once, when the menu is built; a later change of the configuration neither adds nor
        // removes the item in this process.
        actions.updatesConfigured = MosaqUpdater::isConfigured();
        actions.checkForUpdates = [] {
            auto& updater = MosaqUpdater::shared();
            // Before the updater made its controller nothing happens.
            if (!updater.hasController()) return;
            // Comes before the check, so that the application is asked to the front before the
            // updater has anything to show.
            platform::Application::shared().activate();
            updater.checkForUpdates();
        };
        return buildMainMenu(actions);
    }();
    return menu;
}

void installMainMenu() {
    auto& application = platform::Application::shared();
    // The policy doubles as the mark that the menu is in place. Anything else that turned the
    // application regular first would make this return without setting the menu.
    if (application.activationPolicy() == platform::ActivationPolicy::regular) return;
    application.setMainMenu(mainMenu());
    application.setActivationPolicy(platform::ActivationPolicy::regular);
}

void removeMainMenu() {
    auto& application = platform::Application::shared();
    // Undone in the reverse order of installing, so the application is not left regular without
    // its menu in between. Clearing the menu does not destroy it, as the static in mainMenu still
    // holds it for the next install.
    application.setActivationPolicy(platform::ActivationPolicy::accessory);
    application.setMainMenu(nullptr);
}

}  // namespace pellucor
