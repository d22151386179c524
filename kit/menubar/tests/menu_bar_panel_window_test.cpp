/*
 * Tests a panel that reacts to a mouse release even when it never saw the press. Each event passes
 * through a guard, which remembers whether the left button went down and, on a release without a
 * press, puts a matching press in front. The tests check the guard's output by itself, then the
 * window's fixed traits, then the whole path from a delivered release to a button's click.
 */
#include "kit/menubar/menu_bar_panel_window.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using T = platform::DesktopEvent::Type;

// Gives the fields recognisable values, so a made-up press that failed to copy one of them would
// show.
platform::DesktopEvent event(T type, int clickCount = 1) {
    platform::DesktopEvent e;
    e.type = type;
    e.location = {40, 50};
    e.locationInWindow = {4, 5};
    e.modifierFlags = platform::DesktopEvent::optionFlag;
    e.timestamp = 12.5;
    e.windowNumber = 7;
    e.clickCount = clickCount;
    return e;
}

TEST(MenuBarPressGuard, AnUnpairedReleaseGetsAPressAtTheSamePlaceAndTime) {
    struct Case {
        // The made-up press takes the click count of the release but never less than 1: 2 stays 2,
        // and 0 becomes 1.
        int releaseClicks, pressClicks;
    } cases[] = {{1, 1}, {2, 2}, {0, 1}};
    for (const auto& c : cases) {
        MenuBarPressGuard guard;
        auto events = guard.filter(event(T::leftMouseUp, c.releaseClicks));
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].type, T::leftMouseDown);
        EXPECT_EQ(events[0].clickCount, c.pressClicks);
        EXPECT_EQ(events[0].location, events[1].location);
        EXPECT_EQ(events[0].locationInWindow, events[1].locationInWindow);
        EXPECT_EQ(events[0].timestamp, 12.5);
        EXPECT_EQ(events[0].modifierFlags, platform::DesktopEvent::optionFlag);
        EXPECT_EQ(events[0].windowNumber, 7);
        // The pair is complete, so the next release must again count as one without a press.
        EXPECT_FALSE(guard.pressed);
    }
}

TEST(MenuBarPressGuard, PairedClicksAndOtherEventsPassAlone) {
    MenuBarPressGuard guard;
    // The order matters: the left press comes before the left release, so the release is paired
    // and nothing is added to it.
    for (T type : {T::leftMouseDown, T::leftMouseUp, T::rightMouseDown, T::rightMouseUp, T::keyDown, T::mouseMoved}) {
        auto events = guard.filter(event(type));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, type);
    }
    EXPECT_FALSE(guard.pressed);
}

TEST(MenuBarPanelWindow, IsAClearNonActivatingPopUpPanel) {
    MenuBarPanelWindow panel(460, 500);
    EXPECT_EQ(panel.frame(), Rect(0, 0, 460, 500));
    EXPECT_EQ(panel.styleMask(), platform::render::WindowStyle::nonactivatingPanel);
    EXPECT_EQ(panel.level(), platform::WindowLevel::popUpMenu);
    EXPECT_EQ(panel.collectionBehavior, 321u);
    EXPECT_FALSE(panel.isOpaque());
    EXPECT_FALSE(panel.backgroundColor());
    EXPECT_FALSE(panel.hasShadow());
    EXPECT_TRUE(panel.canBecomeKeyWindow());
    EXPECT_TRUE(panel._hasActiveAppearance());
}

TEST(MenuBarPanelWindow, AReleaseAloneStillClicksTheButtonUnderIt) {
    platform::VirtualMainLoop loop;
    platform::Desktop::reset().connectDisplay(
        platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
    platform::WindowList::reset();
    int clicks = 0;
    MenuBarPanelWindow panel(200, 100);
    panel.setContentView(platform::ui::Button("Go", [&] { ++clicks; }).frame(200, 100), false);
    panel.setFrame(Rect(100, 100, 200, 100));
    panel.orderFront();
    platform::DesktopEvent release;
    release.type = T::leftMouseUp;
    release.location = {200, 150};
    release.windowNumber = panel.windowNumber();
    // The same point in the window's own coordinates: 200 - 100 = 100 and 150 - 100 = 50, the
    // middle of the button.
    release.locationInWindow = {100, 50};
    panel.deliver(release);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(panel.pressGuard.pressed);

    // Without the guard the same release does nothing.
    platform::render::Panel plain(Rect(100, 100, 200, 100), platform::render::WindowStyle::nonactivatingPanel);
    plain.setContentView(platform::ui::Button("Go", [&] { ++clicks; }).frame(200, 100), false);
    plain.orderFront();
    release.windowNumber = plain.windowNumber();
    plain.deliver(release);
    // Both buttons add to the same counter, so a count still at 1 means the plain panel's button
    // didn't fire.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace pellucor
