/*
 * Tests the list of General topics, the page each row opens and the power page. Some tests call
 * the subtitle and summary functions directly with prepared values; others render the views, click
 * through them and read the texts back. The fixture adds a fresh router to the shared controller
 * and preferences, and clears the icon's visibility before and after each test. Rendered tests
 * update the host after a change and before reading the view, as the texts are not expected to
 * change sooner.
 */
#include <gtest/gtest.h>

#include "app/components/action_pictogram.h"
#include "app/settings/general/general_column.h"
#include "app/settings/general/general_inspector.h"
#include "app/settings/general/mosaq_power_page.h"
#include "app/settings/general/todo_page.h"
#include "general_view_fixture.h"
#include "kit/menubar/menu_bar_icon.h"
#include "platform/desktop/application.h"
#include "platform/desktop/workspace.h"

namespace pellucor::testing {
namespace {

using platform::LoginItemStatus;
using Topic = MosaqGeneralTopic;

class GeneralColumnTest : public GeneralViewTest {
  protected:
    void SetUp() override {
        GeneralViewTest::SetUp();
        // The icon's visibility is kept in the process-wide standard defaults, not in the
        // fixture's own, so a value left by another test would otherwise leak into this one.
        platform::UserDefaults::standard().remove(MenuBarIcon::visibilityKey);
        router = MosaqSettingsRouter::make();
    }
    void TearDown() override {
        // Cleared again on the way out, because SubtitlesAreLive hides the icon and later tests in
        // the process would find it hidden.
        platform::UserDefaults::standard().remove(MenuBarIcon::visibilityKey);
        GeneralViewTest::TearDown();
    }
    void showColumn() { show(GeneralColumn{router, controller, preferences.get()}); }
    // The button of a topic's row: its square and texts.
    platform::ui::NodeRef row(Topic topic) {
        // The title is a text inside the row, so the search climbs from it to the nearest ancestor
        // with the button trait. If there is none, the expectation fails and names the topic.
        auto node = host->findText(std::string(topicTitle(topic)));
        while (node && !platform::ui::hasTrait(node.traits(), platform::ui::AccessibilityTrait::button))
            node = node.parent();
        EXPECT_TRUE(node) << topic.rawValue();
        return node;
    }
    std::string subtitleOf(Topic topic) {
        auto texts = row(topic).texts();
        // The first text is the row's title and the second its subtitle; a row with a title alone
        // gives an empty string.
        return texts.size() > 1 ? texts[1] : "";
    }
    // The selected trait sits on the button or the modifier just around it.
    bool isSelected(Topic topic) {
        auto node = row(topic);
        // Looks at the button and its direct parent only. Climbing further could pick up the
        // selected trait of some unrelated container.
        for (int level = 0; level < 2 && node; ++level, node = node.parent())
            if (platform::ui::hasTrait(node.traits(), platform::ui::AccessibilityTrait::selected)) return true;
        return false;
    }

    std::shared_ptr<MosaqSettingsRouter> router;
};

TEST_F(GeneralColumnTest, SubtitlesSummariseEachTopic) {
    // The base for the table: access granted and macOS tiling on. Each case changes only what it
    // is about, which is why the held case also has macTilingOn set and shows that held wins.
    MosaqState state;
    state.hasAccessibility = true;
    state.macTilingOn = true;
    struct Case {
        Topic topic;
        std::function<void(MosaqState&, MosaqPreferences&)> change;
        bool showsIcon;
        LoginItemStatus login;
        std::string subtitle;
    };
    auto none = [](MosaqState&, MosaqPreferences&) {};
    // These are the short texts of the list, which can differ from the page's own: the column says
    // "On: macOS arranges windows as well" where MacTilingPage::status says "On: it tiles windows
    // too".
    const Case cases[] = {
        {Topic::access, none, true, LoginItemStatus::notRegistered, "Allowed"},
        {Topic::access, [](MosaqState& s, MosaqPreferences&) { s.hasAccessibility = false; }, true,
         LoginItemStatus::notRegistered, "Not allowed yet"},
        {Topic::stageManager, [](MosaqState& s, MosaqPreferences&) { s.stageManagerOn = true; }, true,
         LoginItemStatus::notRegistered, "On: windows leave room for its strip"},
        {Topic::macTiling, [](MosaqState& s, MosaqPreferences&) { s.macTilingHeld = true; }, true,
         LoginItemStatus::notRegistered, "Off while snap areas are on"},
        {Topic::macTiling, none, true, LoginItemStatus::notRegistered, "On: macOS arranges windows as well"},
        {Topic::macTiling, [](MosaqState& s, MosaqPreferences&) { s.macTilingOn = false; }, true,
         LoginItemStatus::notRegistered, "Off"},
        {Topic::repeats, [](MosaqState&, MosaqPreferences& p) { p.setRepeatMode(RepeatMode::off); }, true,
         LoginItemStatus::notRegistered, "Nothing"},
        {Topic::anywhere,
         [](MosaqState&, MosaqPreferences& p) { p.setAnywhere(true, KeyModifiers::command | KeyModifiers::control); },
         true, LoginItemStatus::notRegistered, "Hold \u2303\u2318 and drag"},
        {Topic::anywhere,
         [](MosaqState&, MosaqPreferences& p) { p.setAnywhere(false, AnywhereSettings::standardModifiers()); }, true,
         LoginItemStatus::notRegistered, "Off"},
        {Topic::startup, none, true, LoginItemStatus::enabled, "On"},
        {Topic::startup, none, true, LoginItemStatus::requiresApproval, "Waiting for your approval"},
        {Topic::startup, none, true, LoginItemStatus::notFound, "Off"},
        {Topic::menuBar, none, true, LoginItemStatus::notRegistered, "In the menu bar"},
        {Topic::menuBar, none, false, LoginItemStatus::notRegistered, "Hidden"},
        {Topic::welcome, none, true, LoginItemStatus::notRegistered, "Show it again"},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the state and on preferences from a new make() call,
        // so the order of the table does not matter.
        MosaqState s = state;
        auto shown = make();
        c.change(s, *shown);
        EXPECT_EQ(GeneralColumn::subtitle(c.topic, {s, *shown, c.showsIcon, c.login}), c.subtitle) << c.subtitle;
    }
}

TEST_F(GeneralColumnTest, TodoSummaryNamesTheApplicationAndItsSide) {
    // Installed first so that the identifier can be resolved to a name: the last summary says
    // "Notes", not "com.example.notes".
    desktop->installApplication("com.example.notes", "/Applications/Notes.app");
    auto shown = make();
    EXPECT_EQ(TodoPage::summary(*shown), "Not set up");
    ASSERT_TRUE(shown->setTodoApp(std::string("com.example.notes")));
    // Choosing an application is not enough: the summary moves from "Not set up" to "Off", and
    // names the side only once the feature is on.
    EXPECT_EQ(TodoPage::summary(*shown), "Off");
    shown->setTodoOn(true);
    shown->setTodoStrip(TodoStrip::Side::left, 400);
    EXPECT_EQ(TodoPage::summary(*shown), "Notes on the left");
}

TEST_F(GeneralColumnTest, ChoosingARowOpensItsPageAndBackReturnsToTheList) {
    showColumn();
    EXPECT_EQ(subtitleOf(Topic::mosaq), controller->currentState().statusText());
    click(row(Topic::repeats));
    EXPECT_TRUE(router->isOpen());
    EXPECT_EQ(router->generalTopic(), Topic::repeats);
    router->goBack();
    // The loop is drained before the router is read again, so that any work queued by going back
    // has run.
    loop->drain();
    EXPECT_FALSE(router->isOpen());
    update();
    // Back to the list by the sidebar: the last topic chosen stays selected.
    click(row(Topic::startup));
    // Choosing the section already shown closes the open page, just as going back does, but the
    // row last chosen keeps its selection.
    router->setSection(MosaqSettingsSection::general);
    loop->drain();
    EXPECT_FALSE(router->isOpen());
    update();
    EXPECT_TRUE(isSelected(Topic::startup));
    EXPECT_FALSE(isSelected(Topic::repeats));
}

// An approval given in System Settings does not reach the row by itself; the status is read again
// when the application becomes active.
TEST_F(GeneralColumnTest, LoginRowFollowsAnApprovalOnReturningToTheApplication) {
    desktop->requireLoginItemApproval(true);
    ASSERT_TRUE(preferences->setOpensAtLogin(true).ok());
    showColumn();
    EXPECT_EQ(subtitleOf(Topic::startup), "Waiting for your approval");
    ASSERT_TRUE(desktop->approveLoginItem());
    update();
    // Still the old text, although the approval has been given and the view updated. This proves
    // that the activation below, and not the update, brings the new status.
    EXPECT_EQ(subtitleOf(Topic::startup), "Waiting for your approval");
    desktop->activate(desktop->self()->processIdentifier());
    update();
    EXPECT_EQ(subtitleOf(Topic::startup), "On");
}

// Covers the three sources the column depends on: the preferences, the icon's user default and the
// controller's published state. Losing any one subscription would leave its subtitle stale.
TEST_F(GeneralColumnTest, SubtitlesAreLive) {
    showColumn();
    preferences->setRepeatMode(RepeatMode::acrossAndCycle);
    update();
    EXPECT_EQ(subtitleOf(Topic::repeats), "Both");
    MenuBarIcon::setShowsIcon(false);
    update();
    EXPECT_EQ(subtitleOf(Topic::menuBar), "Hidden");
    publish([](MosaqState& s) { s.hasAccessibility = false; });
    EXPECT_EQ(subtitleOf(Topic::access), "Not allowed yet");
}

TEST_F(GeneralColumnTest, InspectorTintsTheTopicsPage) {
    for (Topic topic : Topic::allCases()) {
        show(GeneralInspector{topic, controller});
        // Three topics have a page title unlike their title in the list, so they are spelled out;
        // the rest must show topicTitle unchanged. A new topic whose page is titled differently
        // needs its own entry here.
        EXPECT_TRUE(host->findText(std::string(topic == Topic::repeats   ? "Pressing again"
                                               : topic == Topic::mosaq   ? "Pellucor Mosaq"
                                               : topic == Topic::startup ? "Open at login"
                                                                         : topicTitle(topic))))
            << topic.rawValue();
    }
}

TEST_F(GeneralColumnTest, PowerSwitchWritesThenHandsTilingBackThenRefreshes) {
    // The test needs tiling to be held before the switch is touched, so it allows the handover,
    // syncs and refreshes, then asserts the result. Without this the later check that it is no
    // longer held would pass for nothing.
    preferences->setMacTilingHandover(true);
    controller->syncMacTiling();
    controller->refresh();
    ASSERT_TRUE(controller->currentState().macTilingHeld);
    show(MosaqPowerPage{controller, router});
    EXPECT_TRUE(
        shows("Press a shortcut or drag a window to an edge, and it goes to a half, a third, a corner or the "
              "whole screen."));

    click(switchNamed("Shortcuts and snap areas"));
    EXPECT_FALSE(preferences->isEnabled());
    // Checks that a value was really stored, since isEnabled alone could not tell a written false
    // from a fallback.
    EXPECT_TRUE(defaults().boolean(MosaqPreferences::Keys::enabled).has_value());
    // The published state already shows the tiling given back: the sync ran before the refresh.
    EXPECT_FALSE(controller->currentState().isEnabled);
    EXPECT_FALSE(controller->currentState().macTilingHeld);
    EXPECT_TRUE(shows("Off for now: shortcuts and drags leave your windows where they are."));
    EXPECT_TRUE(shows(controller->currentState().statusText()));
}

TEST_F(GeneralColumnTest, PowerSceneTakesTheFirstDisplaysShape) {
    // An aspect of 3 is far from an ordinary display, so a shape fixed in the code would not
    // match. The first and last rectangles are compared; the middle one is only counted.
    const auto places = MosaqPowerPage::places(3);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], pictogramRect(WindowAction::leftHalf, 3));
    EXPECT_EQ(places[2], pictogramRect(WindowAction::bottomRight, 3));
}

TEST_F(GeneralColumnTest, QuitAsksTheApplicationToTerminateAtOnce) {
    int terminations = 0;
    // The hook counts the request to terminate in place of a real exit, so the test can go on and
    // check that it came once, at the click, and that no alert was shown.
    platform::Application::shared().setRunLoopHooks(nullptr, [&] { ++terminations; });
    show(MosaqPowerPage{controller, router});
    click(host->findText("Quit"));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(platform::Application::shared().isTerminating());
    EXPECT_TRUE(platform::Alert::shown().empty());
    // The application object is shared by the process, so its terminating state must not stay
    // behind for later tests.
    platform::Application::shared().reset();
}

}  // namespace
}  // namespace pellucor::testing
