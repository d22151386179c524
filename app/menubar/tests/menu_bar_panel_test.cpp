// The whole panel over scripted states of the controller: the status line,
// the prompt, the front application and its switch, the commands, and the
// root view's growth and size reports.

#include <gtest/gtest.h>

#include "app/core/mosaq_preferences.h"
#include "panel_fixture.h"

namespace pellucor::testing {
namespace {

// The panel is opened once and each case is published into it, so the rows also test the change
// from one state to the next. A new row starts from ready() and only alters what its script
// touches.
TEST_F(PanelTest, StatusLinePromptAndWhatStaysUsable) {
    struct Case {
        const char* name;
        void (*script)(MosaqState&);
        std::string status;
        bool prompt, acts;
    };
    // Being off outranks missing access: with both, the status reads "Off for now" and the prompt
    // stays away. Shortcuts taken by another application change only the status line, which counts
    // them, and the tiles still act.
    const Case cases[] = {
        {"on", [](MosaqState&) {}, "Shortcuts and snap areas on", false, true},
        {"off", [](MosaqState& s) { s.isEnabled = false; }, "Off for now", false, false},
        {"off without access", [](MosaqState& s) { s.isEnabled = false, s.hasAccessibility = false; }, "Off for now",
         false, false},
        {"no access", [](MosaqState& s) { s.hasAccessibility = false; }, "Needs Accessibility", true, false},
        {"locked", [](MosaqState& s) { s.isLocked = true; }, "Paused while the screen is locked", false, false},
        {"two taken",
         [](MosaqState& s) {
             s.engine.shortcutsTaken = {ShortcutTarget(WindowAction::leftHalf), ShortcutTarget::sizePicker()};
         },
         "2 shortcuts are another app’s", false, true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MosaqState s = ready();
        c.script(s);
        publish(s);
        EXPECT_TRUE(find(c.status));
        EXPECT_EQ(bool(find("Allow Pellucor Mosaq in Accessibility to move and size your windows.")), c.prompt);
        EXPECT_EQ(label("Left half").isEnabled(), c.acts);
        EXPECT_EQ(find("Size picker…").isEnabled(), c.acts);
        // The commands that depend on acting are faded to 0.45 as well as disabled.
        EXPECT_NEAR(find("Size picker…").opacity(), c.acts ? 1 : 0.45, 1e-9);
        EXPECT_EQ(find("Layouts").isEnabled(), c.acts);
        EXPECT_TRUE(find(c.acts ? "Click one to move the front window" : "Nothing moves while it’s off"));
        // The other commands stay usable whatever the state.
        EXPECT_TRUE(find("Settings…").isEnabled());
        EXPECT_TRUE(find("Quit Pellucor Mosaq").isEnabled());
        // The switch shows isEnabled alone, so it still reads On while access is missing or the
        // screen is locked.
        EXPECT_EQ(switchNamed("Pellucor Mosaq").accessibilityValue(), s.isEnabled ? "On" : "Off");
    }
}

TEST_F(PanelTest, ThePromptStandsBetweenTheHeaderAndTheFrontApplication) {
    MosaqState s = ready();
    s.hasAccessibility = false;
    publish(s);
    open();
    // Frames in the host measure y downward, so a smaller value is higher up in the panel.
    double header = find("Pellucor Mosaq").frame().maxY();
    double prompt = find("Open…").frame().minY();
    double front = find("Ignore Mail").frame().minY();
    EXPECT_LT(header, prompt);
    EXPECT_LT(prompt, front);

    // The button closes the panel as well as opening the settings address, so that the panel does
    // not stay over what was opened.
    find("Open…").click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(desktop->openedURLs().empty());
}

TEST_F(PanelTest, FrontApplicationRow) {
    MosaqState s = ready();
    s.frontApp.reset();
    publish(s);
    open();
    // Without a front application the whole row is left out, not shown disabled.
    EXPECT_FALSE(switchNamed("Ignore Mail"));

    s = ready();
    s.frontAppIgnored = true;
    publish(s);
    EXPECT_EQ(switchNamed("Ignore Mail").accessibilityValue(), "On");
    EXPECT_TRUE(find("Its windows stay where you put them"));
    EXPECT_EQ(switchNamed("Ignore Mail").help(), "Move Mail’s windows again");
    // Ignoring the front application disables the tiles and the size picker although the product
    // itself is on and has access.
    EXPECT_FALSE(find("Size picker…").isEnabled());
    EXPECT_FALSE(label("Left half").isEnabled());
}

TEST_F(PanelTest, TheIgnoreSwitchActsOnlyOnTheApplicationItNames) {
    publish(ready());
    open();
    switchNamed("Ignore Mail").click();
    EXPECT_EQ(preferences->ignoredApps(), std::vector<std::string>{"com.example.mail"});
    // One click makes one change notice. The count is read again at the end, where it must not
    // have grown.
    EXPECT_EQ(count("preferences changed: ignoredApps"), 1u);

    // Notes came to the front after the row naming Mail was drawn, before the click landed.
    MosaqState moved = ready();
    moved.frontApp = MosaqFrontApp{"com.example.notes", "Notes", 0};
    controller->state().set(moved);
    // The row's action is called directly with the application it was drawn for. Asking to stop
    // ignoring Mail while Notes is in front must do nothing, so Mail stays in the list.
    MenuBarPanelContent::setIgnored(*controller, MosaqFrontApp{"com.example.mail", "Mail", 0}, false);
    // The same holds when no application is in front any more.
    moved.frontApp.reset();
    controller->state().set(moved);
    MenuBarPanelContent::setIgnored(*controller, MosaqFrontApp{"com.example.mail", "Mail", 0}, false);
    EXPECT_EQ(preferences->ignoredApps(), std::vector<std::string>{"com.example.mail"});
    EXPECT_EQ(count("preferences changed: ignoredApps"), 1u);
}

// The switch writes the preference, and the controller's state and the status line are then
// expected to agree with it after the update.
TEST_F(PanelTest, ProductSwitchWritesThroughThePreferences) {
    publish(ready());
    open();
    switchNamed("Pellucor Mosaq").click();
    update();
    EXPECT_FALSE(preferences->isEnabled());
    EXPECT_FALSE(controller->currentState().isEnabled);
    EXPECT_TRUE(find("Off for now"));
    EXPECT_EQ(switchNamed("Pellucor Mosaq").help(), "Turn shortcuts and snap areas on again");
}

TEST_F(PanelTest, Commands) {
    publish(ready());
    open();
    EXPECT_FALSE(find("Check for Updates…"));  // no update feed in this build
    EXPECT_TRUE(find("⌃⌥Space"));

    find("Settings…").click();
    find("Hide menu bar icon…").click();
    find("Quit Pellucor Mosaq").click();
    EXPECT_EQ(settingsOpened + hideAsked + quitAsked, 3);

    // Marks the log's present end, so that log(before) returns only what is added from here on.
    auto before = log().size();
    find("Size picker…").click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(log(before), std::vector<std::string>{});  // deferred to the next turn
    update();
    EXPECT_EQ(log(before), std::vector<std::string>{"size picker"});

    // Locked by the time the deferred call runs: the panel closes, nothing opens.
    find("Size picker…").click();
    MosaqState locked = ready();
    locked.isLocked = true;
    controller->state().set(locked);
    update();
    // The one entry is from the earlier click. The lock is checked when the deferred call runs and
    // not when the click lands, while the panel has closed for both clicks.
    EXPECT_EQ(count("size picker"), 1u);
    EXPECT_EQ(closed, 2);
}

// A cleared shortcut stays cleared: it gives empty text and does not fall back to the ⌃⌥Space that
// the commands show otherwise.
TEST_F(PanelTest, AClearedSizePickerShortcutShowsNoKeys) {
    preferences->setShortcut(std::nullopt, ShortcutTarget::sizePicker());
    EXPECT_EQ(MenuBarPanelContent::sizePickerKeys(*preferences), "");
}

// The name holds format marks, a tag and an entity. All must come through unchanged in both the
// title and the help text, so the name may not be used as a format or parsed as markup.
TEST_F(PanelTest, OutsideTextIsShownVerbatim) {
    MosaqState s = ready();
    s.frontApp = MosaqFrontApp{"com.example.odd", "%s %n <b>&amp;", 0};
    publish(s);
    open();
    EXPECT_TRUE(find("Ignore %s %n <b>&amp;"));
    EXPECT_EQ(switchNamed("Ignore %s %n <b>&amp;").help(), "Leave %s %n <b>&amp;’s windows where you put them");
}

TEST_F(PanelTest, TheRootGrowsInAndReportsEachSizeChangeAfterIt) {
    publish(ready());
    open();
    Size size = host->fittingSize();
    // The 96 is the transparent room at the panel's sides, 48 points on each.
    EXPECT_EQ(size.width, MenuBarPanelContent::width + 96);
    // Lets the opening growth finish; after it exactly one scale effect in the tree stands at 1.
    loop->advance(1);
    update();
    EXPECT_EQ(host->findAll([](const platform::ui::Element& e) {
                      auto s = e.effectAs<platform::ui::detail::ScaleEffect>();
                      return s && s->x == 1;
                  })
                  .size(),
              1u);

    // Taken after the growth has ended, so that only the report for the change below is counted.
    int reported = resizes;
    MosaqState s = ready();
    s.hasAccessibility = false;
    publish(s);
    EXPECT_GT(host->fittingSize().height, size.height);
    // Does the window's part by giving the host the size its content now asks for. This single
    // change must bring a single report.
    host->setSize(host->fittingSize());
    update();
    EXPECT_EQ(resizes, reported + 1);
}

}  // namespace
}  // namespace pellucor::testing
