/*
 * Tests the main menu's contents, its actions and its link to the activation policy. The fixture's
 * action callbacks record what they are asked for, so a test builds a menu from them, performs an
 * item or sends a key event, and compares the record. The fixture starts regular and active, the
 * state in which keys are accepted; tests of other states change it first.
 */
#include "app/settings/main_menu.h"

#include <gtest/gtest.h>

#include "kit/menubar/tests/menubar_test_world.h"
#include "platform/desktop/application.h"

namespace pellucor {
namespace {

using platform::ActivationPolicy;
using platform::Application;
using platform::DesktopEvent;

// Flattens one menu level, with separators as "-", so that order and grouping are compared in one
// go. Submenus are not entered.
std::vector<std::string> titles(const platform::Menu& menu) {
    std::vector<std::string> all;
    for (const auto& item : menu.items())
        all.push_back(item->isSeparator() ? "-" : item->title());
    return all;
}

// Builds a key press that carries Command unless other flags are given.
DesktopEvent keyDown(std::string characters, unsigned flags = DesktopEvent::commandFlag) {
    DesktopEvent event;
    event.type = DesktopEvent::Type::keyDown;
    event.characters = std::move(characters);
    event.modifierFlags = flags;
    return event;
}

class MainMenuTest : public testing::MenuBarWorld {
  protected:
    void SetUp() override {
        MenuBarWorld::SetUp();
        // Stores the optional as received, so a request for a section stays distinct from one that
        // names none.
        actions.showSettings = [this](std::optional<MosaqSettingsSection> section) { shown.push_back(section); };
        actions.checkForUpdates = [this] { ++checks; };
        Application::shared().setActivationPolicy(ActivationPolicy::regular);
        world->activate(world->self()->processIdentifier());
    }
    MainMenuActions actions;
    std::vector<std::optional<MosaqSettingsSection>> shown;
    int checks = 0;
};

TEST_F(MainMenuTest, ThreeMenusWithTheirItems) {
    auto menu = buildMainMenu(actions);
    EXPECT_EQ(menu->title(), "Main Menu");
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Pellucor Mosaq", "Edit", "Window"}));
    EXPECT_EQ(titles(*menu->items()[0]->submenu()),
              (std::vector<std::string>{"About Pellucor Mosaq", "-", "Settings…", "-", "Hide Pellucor Mosaq",
                                        "Hide Others", "Show All", "-", "Quit Pellucor Mosaq"}));
    EXPECT_EQ(titles(*menu->items()[1]->submenu()),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(*menu->items()[2]->submenu()),
              (std::vector<std::string>{"Close", "Minimise", "Zoom", "-", "Bring All to Front"}));
    // Building the menu also registers the Window submenu with the application, even though
    // nothing has been installed yet.
    EXPECT_EQ(Application::shared().windowsMenu(), menu->items()[2]->submenu());
    EXPECT_EQ(menu->itemWithTitle("Hide Others")->keyEquivalentModifierMask(), 0x180000u);
    EXPECT_EQ(menu->itemWithTitle("Redo")->keyEquivalentModifierMask(), 0x120000u);
    EXPECT_EQ(menu->itemWithTitle("Close")->action(), "performClose:");

    // The flag is read when a menu is built, so a second menu is needed. The update item then
    // comes directly after About, at index 1, where the first menu had a separator.
    actions.updatesConfigured = true;
    auto withUpdates = buildMainMenu(actions);
    EXPECT_EQ(withUpdates->items()[0]->submenu()->items()[1]->title(), "Check for Updates…");
    withUpdates->itemWithTitle("Check for Updates…")->perform();
    EXPECT_EQ(checks, 1);
}

TEST_F(MainMenuTest, ItemsShowTheSettingsWindow) {
    auto menu = buildMainMenu(actions);
    menu->itemWithTitle("About Pellucor Mosaq")->perform();
    EXPECT_TRUE(menu->performKeyEquivalent(keyDown(",")));
    // Both routes reach the same callback: About asks for its own section, while Command-comma
    // names none and so leaves the place to the window.
    EXPECT_EQ(shown, (std::vector<std::optional<MosaqSettingsSection>>{MosaqSettingsSection::about, std::nullopt}));
}

// Takes the two conditions one at a time: first regular but not active, with Mail in front, then
// active but accessory. The refused quit key must also leave the application running.
TEST_F(MainMenuTest, KeysAreRefusedUnlessActiveAndRegular) {
    auto menu = buildMainMenu(actions);
    auto mail = world->launchApplication("com.example.mail", "Mail");
    world->activate(mail->processIdentifier());
    EXPECT_FALSE(menu->performKeyEquivalent(keyDown("q")));
    EXPECT_FALSE(menu->performKeyEquivalent(keyDown(",")));
    EXPECT_FALSE(Application::shared().isTerminating());

    world->activate(world->self()->processIdentifier());
    Application::shared().setActivationPolicy(ActivationPolicy::accessory);
    EXPECT_FALSE(menu->performKeyEquivalent(keyDown(",")));
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainMenuTest, InstallingTwiceChangesNothingTheSecondTime) {
    Application::shared().setActivationPolicy(ActivationPolicy::accessory);
    installMainMenu();
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(Application::shared().mainMenu(), mainMenu());
    // Clearing the menu makes a second install visible: had it done any work, a menu would be
    // back. The policy is still regular, and that alone makes the call do nothing.
    Application::shared().setMainMenu(nullptr);
    installMainMenu();  // already regular
    EXPECT_FALSE(Application::shared().mainMenu());
    // Removal returns the policy to accessory even though the menu was already cleared by hand.
    removeMainMenu();
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
}

}  // namespace
}  // namespace pellucor
