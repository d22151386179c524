/*
 * Checks how key presses find menu items by their key equivalents, and how hiding and activation
 * show in Application, Desktop and WindowList alike. Events built by keyDown go straight to a Menu
 * or through WindowList::post, which can reach the main menu. The tests share the current Desktop
 * and WindowList, so the fixture's constructor resets both before each test.
 */
#include "platform/desktop/menu.h"

#include <gtest/gtest.h>

#include "platform/desktop/application.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/notification_center.h"

namespace pellucor::platform {
namespace {

// Counts its runs in an int owned by the test, which can then read the count without asking the
// item. The int must still exist whenever perform runs.
class CountingItem : public MenuItem {
  public:
    CountingItem(std::string title, std::string key, int& runs)
        : MenuItem(std::move(title), "", std::move(key)), runs_(runs) {}
    void perform() override { ++runs_; }

  private:
    int& runs_;
};

DesktopEvent keyDown(std::string characters, unsigned flags) {
    DesktopEvent event;
    event.type = DesktopEvent::Type::keyDown;
    event.characters = std::move(characters);
    event.modifierFlags = flags;
    return event;
}

class MenuTest : public ::testing::Test {
  protected:
    MenuTest() {
        Desktop::reset().connectDisplay({1, "Built-in", {0, 0, 800, 600}, {0, 0, 800, 576}, true});
        WindowList::reset();
    }
};

TEST_F(MenuTest, KeyEquivalentsNeedTheirKeyAndExactlyTheirModifiers) {
    constexpr unsigned command = DesktopEvent::commandFlag, option = DesktopEvent::optionFlag;
    int hides = 0, hideOthers = 0;
    Menu bar("Main");
    auto app = std::make_shared<Menu>("App");
    app->addItem(MenuItem::separator());
    // No mask is set here, and the presses below show that it then needs command alone. The next
    // item has the same key h and differs by its mask.
    app->addItem(std::make_shared<CountingItem>("Hide", "h", hides));
    auto others = std::make_shared<CountingItem>("Hide Others", "h", hideOthers);
    others->setKeyEquivalentModifierMask(option | command);
    app->addItem(others);
    // The items sit one level down, so performKeyEquivalent and itemWithTitle on bar have to
    // search submenus.
    auto holder = std::make_shared<MenuItem>("App", "", "");
    holder->setSubmenu(app);
    bar.addItem(holder);

    // The capital H still matches the key h: shift counts through the flags, not through the
    // letter's case.
    EXPECT_TRUE(bar.performKeyEquivalent(keyDown("H", command)));
    EXPECT_TRUE(bar.performKeyEquivalent(keyDown("h", option | command)));
    EXPECT_FALSE(bar.performKeyEquivalent(keyDown("h", 0)));
    EXPECT_FALSE(bar.performKeyEquivalent(keyDown("h", DesktopEvent::shiftFlag | command)));
    EXPECT_FALSE(bar.performKeyEquivalent(keyDown("", command)));  // the separator's empty key
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(hideOthers, 1);
    EXPECT_EQ(bar.itemWithTitle("Hide Others"), others.get());
}

TEST_F(MenuTest, HidingTellsObserversFirstAndKeepsWindowsThatCannotHide) {
    auto& list = WindowList::current();
    const pid_t self = Desktop::current().self()->processIdentifier();
    WindowInfo hides;
    hides.ownerPID = self;
    // Copied after ownerPID is set, so both windows belong to this process and differ in canHide.
    WindowInfo stays = hides;
    stays.canHide = false;
    const WindowNumber hiding = list.add(hides), staying = list.add(stays);
    list.orderFront(hiding);
    list.orderFront(staying);

    // Starts false, so an observer that is never called fails the check as well as one told too
    // late.
    bool onScreenWhenTold = false;
    auto token = NotificationCenter::defaultCenter().addObserver(
        NSApplicationWillHideNotification, nullptr,
        [&](const Notification&) { onScreenWhenTold = list.window(hiding)->onScreen; });
    auto& application = Application::shared();
    application.hide();
    // The observer refers to locals of this test and sits in a shared centre, so it must go before
    // the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_TRUE(onScreenWhenTold);
    EXPECT_TRUE(application.isHidden());
    EXPECT_TRUE(Desktop::current().self()->isHidden());
    EXPECT_FALSE(list.window(hiding)->onScreen);
    EXPECT_TRUE(list.window(staying)->onScreen);

    application.unhideWithoutActivation();
    EXPECT_TRUE(list.window(hiding)->onScreen);
    EXPECT_FALSE(application.isActive());
}

TEST_F(MenuTest, CommandKeysReachTheMainMenuWithoutAKeyWindow) {
    int runs = 0;
    auto menu = std::make_shared<Menu>("Main");
    menu->addItem(std::make_shared<CountingItem>("Settings…", ",", runs));
    Application::shared().setMainMenu(menu);
    // The window list was just reset and has no key window, so the press goes on to the main menu.
    // Without command no item matches and post gives false.
    EXPECT_TRUE(WindowList::current().post(keyDown(",", DesktopEvent::commandFlag)));
    EXPECT_FALSE(WindowList::current().post(keyDown(",", 0)));
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTest, ActivationAnswersAndTheOpenOfOurBundle) {
    auto& desktop = Desktop::current();
    auto mail = desktop.launchApplication("com.example.mail", "Mail");
    // This answer turns down activateFromApplication, while activateWithOptions still succeeds.
    desktop.setActivationAnswer(mail->processIdentifier(), Desktop::ActivationAnswer::refusesFromApplication);
    EXPECT_FALSE(mail->activateFromApplication(desktop.self(), 0));
    EXPECT_TRUE(mail->activateWithOptions(0));
    EXPECT_EQ(desktop.frontmost(), mail);

    const pid_t self = desktop.self()->processIdentifier();
    desktop.setActivationAnswer(self, Desktop::ActivationAnswer::refuses);
    Application::shared().activate();
    EXPECT_FALSE(Application::shared().isActive());
    // Opening our own bundle makes the application active even though its own activate was just
    // refused.
    desktop.openApplication({Bundle::mainBundleURL(), true, false}, nullptr);
    EXPECT_TRUE(Application::shared().isActive());
    ASSERT_EQ(desktop.openedApplications().size(), 1u);
    EXPECT_FALSE(desktop.openedApplications()[0].addsToRecentItems);
}

}  // namespace
}  // namespace pellucor::platform
