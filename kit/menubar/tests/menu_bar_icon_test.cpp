/*
 * Checks the menu bar icon on a simulated desktop, where a stored default decides whether the item
 * is shown and clicks open or close a panel through two callbacks. The fixture's callbacks just
 * count calls and take one reading, so a test acts through posted mouse events or direct calls and
 * then reads the counters. The icon member must be filled before anything closes the panel,
 * because the close callback reaches the item through it.
 */
#include "kit/menubar/menu_bar_icon.h"

#include "kit/menubar/tests/menubar_test_world.h"

namespace pellucor {
namespace {

class MenuBarIconTest : public testing::MenuBarWorld {
  protected:
    std::shared_ptr<MenuBarIcon> makeIcon() {
        return MenuBarIcon::make(
            {"mark", {15, 18}}, "Pellucor Mosaq", std::nullopt,
            [this](platform::StatusBarButton&) { return ++opens, true; },
            [this] {
                ++closes;
                // Read inside the close callback, so a test can tell a close that came before the
                // hiding from one that came after it.
                visibleWhenClosed = icon->item().isVisible();
            });
    }
    Rect itemFrame() { return icon->item().buttonWindow()->frame; }
    void clickItem() { click({itemFrame().midX(), itemFrame().midY()}); }

    std::shared_ptr<MenuBarIcon> icon;
    int opens = 0, closes = 0;
    bool visibleWhenClosed = false;
};

TEST_F(MenuBarIconTest, VisibilityFollowsTheDefaultBothWays) {
    icon = makeIcon();
    EXPECT_TRUE(icon->item().isVisible());
    EXPECT_EQ(icon->button()->accessibilityLabel, "Pellucor Mosaq");
    MenuBarIcon::setShowsIcon(false);
    EXPECT_FALSE(icon->item().isVisible());
    MenuBarIcon::setShowsIcon(true);
    EXPECT_TRUE(icon->item().isVisible());
    // Removal by the user must also write false to the default, not just take the item away;
    // setting true then brings the same item back.
    EXPECT_TRUE(icon->item().removeByCommandDrag());
    EXPECT_FALSE(MenuBarIcon::showsIcon());
    EXPECT_EQ(platform::UserDefaults::standard().object(MenuBarIcon::visibilityKey), platform::PropertyValue(false));
    MenuBarIcon::setShowsIcon(true);
    EXPECT_TRUE(icon->item().isVisible());
}

TEST_F(MenuBarIconTest, AValueThatIsNotABooleanCountsAsShown) {
    // Neither 0 nor "NO" is converted to false: a stored value of another type leaves the icon
    // shown.
    for (platform::PropertyValue odd : {platform::PropertyValue(0), platform::PropertyValue("NO")}) {
        platform::UserDefaults::standard().set(MenuBarIcon::visibilityKey, odd);
        EXPECT_TRUE(MenuBarIcon::showsIcon());
        icon = makeIcon();
        EXPECT_TRUE(icon->item().isVisible());
    }
}

TEST_F(MenuBarIconTest, HidingThroughTheDefaultClosesTheOpenPanelFirst) {
    icon = makeIcon();
    clickItem();
    ASSERT_TRUE(icon->clicks().isOpen());
    MenuBarIcon::setShowsIcon(false);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(visibleWhenClosed);
    EXPECT_FALSE(icon->item().isVisible());
}

TEST_F(MenuBarIconTest, PointerTestsOverTheItemAndInsideThePanelRoom) {
    icon = makeIcon();
    const Rect f = itemFrame();
    // The item's area reaches one point past its frame: maxY + 1 still counts, maxY + 2 doesn't.
    moveMouse({f.midX(), f.maxY() + 1});
    EXPECT_TRUE(icon->pointerIsOverItem());
    moveMouse({f.midX(), f.maxY() + 2});
    EXPECT_FALSE(icon->pointerIsOverItem());

    auto panel = std::make_shared<platform::render::Window>(Rect(100, 100, 200, 200), 0);
    panel->orderFront();
    icon->panel = panel;
    icon->panelRoom = {24, 48, 84, 48};
    // The window spans 100 to 300 on both axes and panelRoom is taken off its edges, so x = 160 is
    // inside while x = 120 is in the window but not in the panel.
    moveMouse({160, 200});
    EXPECT_TRUE(icon->pointerIsInPanel());
    moveMouse({120, 200});  // in the transparent margin
    EXPECT_FALSE(icon->pointerIsInItemOrPanel());
    // Insets of 150 on both sides of a 200-point window leave 200 - 300 = -100, and no point may
    // count as inside, not even the centre.
    icon->panelRoom = {150, 150, 150, 150};
    moveMouse({200, 200});
    EXPECT_FALSE(icon->pointerIsInPanel());
    panel.reset();
    EXPECT_FALSE(icon->pointerIsInPanel());
}

TEST_F(MenuBarIconTest, TheHideAlertHidesOnlyOnItsFirstButton) {
    icon = makeIcon();
    clickItem();
    // The first button's code plus one is the second button, "Cancel".
    platform::Alert::answerNext({platform::alertFirstButtonReturn + 1});
    icon->confirmHide("Pellucor Mosaq");
    // The panel closes even though the answer was to cancel.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(icon->item().isVisible());
    EXPECT_TRUE(MenuBarIcon::showsIcon());
    ASSERT_EQ(platform::Alert::shown().size(), 1u);
    const auto& alert = platform::Alert::shown().back();
    EXPECT_EQ(alert.messageText, "Hide the menu bar icon?");
    EXPECT_EQ(alert.buttons(), (std::vector<std::string>{"Hide Icon", "Cancel"}));
    EXPECT_EQ(alert.informativeText,
              "Pellucor Mosaq keeps running. To show the icon again, open Pellucor Mosaq from Applications or "
              "Spotlight: Settings opens, with the switch in General.");
    // The one queued answer is used up, and this call takes the path of the first button.
    icon->confirmHide("Pellucor Mosaq");
    EXPECT_FALSE(icon->item().isVisible());
    EXPECT_FALSE(MenuBarIcon::showsIcon());
}

TEST_F(MenuBarIconTest, AnItemWithoutAButtonDoesNotOpen) {
    icon = makeIcon();
    icon->item().dropButtonForTesting();
    icon->clicks().clickedButton();
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(icon->clicks().isOpen());
    EXPECT_FALSE(icon->pointerIsOverItem());
}

}  // namespace
}  // namespace pellucor
