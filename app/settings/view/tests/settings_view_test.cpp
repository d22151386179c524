// The split view over a controller on the simulated desktop: the sidebar's
// search, Return, rows and status header, and the detail following the
// router, at the window's smallest size and beyond.

#include <gtest/gtest.h>

#include "app/core/tests/core_fixture.h"
#include "app/settings/view/mosaq_settings_view.h"
#include "app/settings/view/settings_sidebar.h"
#include "platform/desktop/main_bundle.h"
#include "platform/ui/view_host.h"

namespace pellucor::testing {
namespace {

using platform::MainBundle;
using platform::ui::AccessibilityTrait;
using platform::ui::hasTrait;
using platform::ui::Key;
using platform::ui::NodeRef;
using platform::ui::ViewHost;

class SettingsViewTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        start();
        // A version of two words makes the short text on screen differ from the full accessibility
        // label. It is set before the host is built, because the header reads it while drawing.
        MainBundle::setCurrent({"/Applications/Pellucor Mosaq.app", {{"CFBundleShortVersionString", "2.1 beta"}}});
        // This runs before the host exists, which is why update() checks for one.
        publish([](MosaqState&) {});
        host = std::make_unique<ViewHost>(MosaqSettingsView{router, controller}, Size{900, 640});
        update();
    }
    void TearDown() override {
        // The views go before the bundle and the base fixture's objects that they draw from.
        host.reset();
        MainBundle::reset();
        CoreTest::TearDown();
    }
    void update() {
        loop->drain();
        if (host) host->update();
    }
    // Everything on and allowed, then `change`.
    void publish(void (*change)(MosaqState&)) {
        // The change is made on a copy and set in one go, so observers see a single new state and
        // never a half-changed one. Each call starts from "Ready" again, so an earlier call's lock
        // or taken shortcuts do not carry over.
        MosaqState s = controller->currentState();
        s.isEnabled = true;
        s.hasAccessibility = true;
        s.isLocked = false;
        s.engine.shortcutsTaken.clear();
        change(s);
        controller->state().set(s);
        update();
    }
    NodeRef row(MosaqSettingsSection section) {
        for (auto& node : host->findAll([](const platform::ui::Element&) { return true; }))
            if (node.kind() == "button" && node.text() == sectionTitle(section)) return node;
        // An empty reference counts as false, which is how the tests ask whether a search has
        // removed a row.
        return {};
    }
    void submitSearch(const std::string& text) {
        // The text goes straight to the router, not through typing, and the update lets the field
        // pick it up. The field then needs the focus, or Return would not reach it.
        router->setSearch(text);
        update();
        host->findKind("textField").focus();
        host->press(Key::returnKey);
        update();
    }
    NodeRef statusLine() {
        // The label is built from the current state, so nothing is found if the header still shows
        // an older status.
        return host->findLabel("Version 2.1 beta, " + SettingsSidebar::statusWord(controller->currentState()));
    }

    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::make();
    std::unique_ptr<ViewHost> host;
};

TEST_F(SettingsViewTest, SearchFiltersTheRowsAndReturnOpensTheFirstListColumn) {
    for (MosaqSettingsSection section : MosaqSettingsSection::allCases())
        EXPECT_TRUE(row(section));

    // A page is opened first, so that Return has to leave both this page and its section.
    router->setGeneralTopic(MosaqGeneralTopic::startup);
    update();
    // The spaces around the word must not spoil the match, yet the router keeps the search just as
    // it was typed.
    submitSearch("  snap ");
    EXPECT_TRUE(row(MosaqSettingsSection::snapAreas));
    EXPECT_FALSE(row(MosaqSettingsSection::general));
    EXPECT_FALSE(row(MosaqSettingsSection::shortcuts));
    EXPECT_EQ(router->placeID(), "list/snapAreas");
    EXPECT_EQ(router->search(), "  snap ");
}

TEST_F(SettingsViewTest, NoMatchShowsTheTextAsTypedAndReturnChangesNothing) {
    // Pieces that look like a format, a tag and an escape must come out letter by letter; in this
    // literal the last one is a backslash followed by an n.
    const std::string typed = " %s <b>{0}</b> \\n ";
    submitSearch(typed);
    for (MosaqSettingsSection section : MosaqSettingsSection::allCases())
        EXPECT_FALSE(row(section));
    EXPECT_TRUE(host->findText("No page has \u201C" + typed + "\u201D"));
    EXPECT_EQ(router->placeID(), "list/general");
    // The place alone would not show a needless visit to the same list, but the history would.
    EXPECT_FALSE(router->canGoBack());
}

// A search of a thousand characters keeps the no-match line to three lines,
// so the sidebar and its search field stay in the window.
TEST_F(SettingsViewTest, ALongSearchKeepsTheNoMatchLineShort) {
    submitSearch(std::string(1000, 'x'));
    auto line = host->findAll([](const platform::ui::Element& e) {
        return e.kind == platform::ui::detail::NodeKind::text && e.textLayout.lines.size() > 0 &&
               e.textLayout.lines.front().rfind("No page has", 0) == 0;
    });
    // Asserted because the lines below read the first match.
    ASSERT_EQ(line.size(), 1u);
    EXPECT_LE(line[0].element().textLayout.lines.size(), 3u);
    EXPECT_LT(line[0].frame().height(), 60);
}

TEST_F(SettingsViewTest, TheSelectedRowStaysLitWhileItsPageIsOpenAndTakesItBackToItsList) {
    router->setSection(MosaqSettingsSection::about);
    update();
    router->setAboutTopic(MosaqAboutTopic::family);
    update();
    EXPECT_TRUE(host->findText("Apps that make your Mac yours"));
    EXPECT_TRUE(hasTrait(row(MosaqSettingsSection::about).traits(), AccessibilityTrait::selected));
    EXPECT_FALSE(hasTrait(row(MosaqSettingsSection::general).traits(), AccessibilityTrait::selected));
    // Counted just before the click, so the steps that led here do not matter.
    const auto entries = router->backHistory().size();

    row(MosaqSettingsSection::about).click();
    update();
    EXPECT_EQ(router->placeID(), "list/about");
    // The click adds an entry and does not step back through the history, so Back can still return
    // to the page that was open.
    EXPECT_EQ(router->backHistory().size(), entries + 1);
    EXPECT_TRUE(host->findText("Licenses, with thanks"));
}

// Checks that a change made on the router alone, without a click, brings up the matching column or
// page.
TEST_F(SettingsViewTest, TheDetailFollowsTheRouterInEverySection) {
    struct Case {
        void (*go)(MosaqSettingsRouter&);
        const char* shown;
    };
    // The cases share one router and run in order: each topic follows the case that opened its
    // section, so moving one on its own changes where it starts from.
    const Case cases[] = {
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::general); }, "Pellucor Mosaq and your Mac"},
        {[](MosaqSettingsRouter& r) { r.setGeneralTopic(MosaqGeneralTopic::repeats); }, "Pressing again"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::shortcuts); }, "The recommended set"},
        {[](MosaqSettingsRouter& r) { r.setShortcut(WindowAction::maximize); }, "Maximise"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::snapAreas); },
         "Dragging a snapped window away gives it back its size from before"},
        {[](MosaqSettingsRouter& r) { r.setSnapTopic(MosaqSnapTopic::snapping()); }, "Snap areas"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::layouts); }, "Where your windows are, saved"},
        {[](MosaqSettingsRouter& r) { r.setLayout(std::nullopt); }, "None saved yet"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::apps); }, "Every app’s windows move"},
        {[](MosaqSettingsRouter& r) { r.setApp("com.example.mail"); }, "com.example.mail"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::look); }, "Moves"},
        {[](MosaqSettingsRouter& r) { r.setSection(MosaqSettingsSection::about); }, "Nothing is collected"},
        {[](MosaqSettingsRouter& r) { r.setAboutTopic(MosaqAboutTopic::privacy); }, "Privacy Policy"},
        {[](MosaqSettingsRouter& r) { r.setAboutTopic(MosaqAboutTopic::software); }, "View"},
    };
    for (const Case& c : cases) {
        c.go(*router);
        update();
        // The message adds the router's place, which tells a wrong turn of the router from a page
        // that lacks the text.
        EXPECT_TRUE(host->findText(c.shown)) << c.shown << " at " << router->placeID();
    }
}

TEST_F(SettingsViewTest, StatusHeaderShowsTheFirstVersionWordAndTheStatus) {
    // The screen shows the first word of "2.1 beta", while the status line below is found by the
    // full version in its label.
    EXPECT_TRUE(host->findText("Version 2.1"));
    // Asserted first, as the next line reads from the node that was found.
    ASSERT_TRUE(statusLine());
    EXPECT_EQ(statusLine().help(), "Ready");

    // publish() starts from the ready state, so the lock is the one difference and its word must
    // win.
    publish([](MosaqState& s) { s.isLocked = true; });
    EXPECT_EQ(statusLine().accessibilityLabel(), "Version 2.1 beta, Screen locked");
    EXPECT_EQ(statusLine().help(), "Screen locked");
}

TEST(SettingsSidebarTest, StatusWordsAndTheGreenDot) {
    struct Case {
        void (*change)(MosaqState&);
        const char* word;
        bool ready;
    };
    // Two cases set two conditions at once to pin the order of the rules: off wins over locked,
    // and locked wins over taken shortcuts. The last case pins the split between word and dot,
    // where the word changes and the dot stays green.
    const Case cases[] = {
        {[](MosaqState&) {}, "Ready", true},
        {[](MosaqState& s) { s.isEnabled = false, s.isLocked = true; }, "Off for now", false},
        {[](MosaqState& s) { s.hasAccessibility = false; }, "Needs Accessibility", false},
        {[](MosaqState& s) { s.isLocked = true; }, "Screen locked", false},
        {[](MosaqState& s) { s.isLocked = true, s.engine.shortcutsTaken = {WindowAction::leftHalf}; }, "Screen locked",
         false},
        {[](MosaqState& s) { s.engine.shortcutsTaken = {WindowAction::leftHalf}; }, "Shortcuts in use", true},
    };
    for (const Case& c : cases) {
        // The lock and the taken shortcuts keep their defaults, so the first case also relies on a
        // new state being unlocked with none taken.
        MosaqState s;
        s.isEnabled = true;
        s.hasAccessibility = true;
        c.change(s);
        EXPECT_EQ(SettingsSidebar::statusWord(s), c.word);
        EXPECT_EQ(SettingsSidebar::isReady(s), c.ready) << c.word;
    }
    EXPECT_EQ(SettingsSidebar::versionWord("2.1 beta"), "2.1");
    // Leading spaces are skipped and the doubled space ends the word, so no empty piece is
    // returned.
    EXPECT_EQ(SettingsSidebar::versionWord("  3.0  rc "), "3.0");
    EXPECT_EQ(SettingsSidebar::versionWord("1.4"), "1.4");
    EXPECT_EQ(SettingsSidebar::versionWord(""), "");
    // With no word to find, the text comes back whole, spaces included, and is not cut down to an
    // empty one.
    EXPECT_EQ(SettingsSidebar::versionWord("   "), "   ");
}

TEST_F(SettingsViewTest, NeverBelowTheSmallestSizeAndTheSidebarKeepsItsWidth) {
    for (Size size : {Size{500, 300}, Size{760, 520}, Size{1400, 900}}) {
        host->setSize(size);
        update();
        const Rect root = host->rootRef().frame();
        // The root may be larger than the host: at 500 by 300 the content keeps its smallest size
        // and does not shrink to fit.
        EXPECT_GE(root.width(), MosaqSettingsView::minimumWidth);
        EXPECT_GE(root.height(), MosaqSettingsView::minimumHeight);
        // The width must be the same at all three sizes, so extra room goes to the other columns.
        EXPECT_DOUBLE_EQ(host->findIdentifier(MosaqSettingsView::sidebarIdentifier).frame().width(),
                         MosaqSettingsView::sidebarWidth);
    }
}

}  // namespace
}  // namespace pellucor::testing
