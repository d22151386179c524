// The Apps section: the column's rows and add menu, the selection rule the
// column and the inspector share, and ignoring through the switch.

#include <gtest/gtest.h>

#include "app/settings/pages/app_inspector.h"
#include "app/settings/pages/application_panel.h"
#include "app/settings/pages/apps_column.h"
#include "pages_fixture.h"
#include "platform/desktop/application_bundle.h"

namespace pellucor::testing {
namespace {

using platform::ui::AccessibilityTrait;
using platform::ui::hasTrait;

// The column and the inspector are given the same router and preferences, which is how a selection
// or a switch in one reaches the other. The inspector takes the selected app as it is at the call,
// so a test sets the router's app before calling inspector().
class AppsPageTest : public PagesTest {
  protected:
    // The answerer is static and would outlast the test, and the one set below captures the test's
    // locals by reference. It is cleared before the base class tears down.
    void TearDown() override {
        ApplicationPanel::setAnswerer(nullptr);
        PagesTest::TearDown();
    }
    void column() { show(AppsColumn{router, preferences.get(), controller}); }
    void inspector() { show(AppInspector{router->app(), preferences.get(), controller, router}); }
    // Writes a bundle into the test's folder and returns its path. With an empty identifier the
    // bundle exists on disk but has no identifier entry and isn't registered with the desktop.
    std::string install(const std::string& file, const std::string& identifier, const std::string& name) {
        std::string path = folder + "/" + file;
        platform::PropertyDictionary info{{"CFBundleName", name}};
        if (!identifier.empty()) info["CFBundleIdentifier"] = identifier;
        EXPECT_TRUE(platform::writeApplicationBundle(path, info));
        if (!identifier.empty()) platform::installApplicationBundle(*desktop, path);
        return path;
    }
    // Looks for the first button that has the name among its texts, so a plain label with the same
    // words doesn't count. A missing row is reported as a failure of its own, otherwise
    // EXPECT_FALSE would pass for a row that isn't there.
    bool rowSelected(const std::string& name) {
        for (auto& node : host->findAll([](const platform::ui::Element&) { return true; })) {
            const auto texts = node.texts();
            if (hasTrait(node.traits(), AccessibilityTrait::button) &&
                std::find(texts.begin(), texts.end(), name) != texts.end())
                return hasTrait(node.traits(), AccessibilityTrait::selected);
        }
        ADD_FAILURE() << "no row " << name;
        return false;
    }
    std::vector<std::string> menuItems() { return host->findKind("menu").menuItems(); }
};

TEST_F(AppsPageTest, SubtitleCountsTheIgnoredApps) {
    EXPECT_EQ(AppsColumn::subtitle(0), "Every app’s windows move");
    EXPECT_EQ(AppsColumn::subtitle(1), "1 app ignored");
    EXPECT_EQ(AppsColumn::subtitle(3), "3 apps ignored");
}

TEST_F(AppsPageTest, NothingIgnoredShowsTheCardAndTheInvitation) {
    column();
    EXPECT_TRUE(find("None yet: shortcuts and drags move every app’s windows."));
    EXPECT_TRUE(find("Dialogs, sheets, panels and full-screen windows are never moved, whatever the app"));
    inspector();
    EXPECT_TRUE(find("Apps"));
    EXPECT_TRUE(
        find("Add an app whose windows should stay where you put them, or choose Ignore in the menu bar "
             "while it’s in front"));
}

TEST_F(AppsPageTest, AddingFromOpenNowAppendsSelectsAndLeavesTheMenu) {
    // One app is ignored beforehand, so the check below can tell appending from inserting at the
    // front.
    preferences->setIgnored("com.example.other", true);
    column();
    auto items = menuItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "Mail"), items.end());
    // The log already holds calls from the setup. Its length is kept here so that only those made
    // by the pick are compared.
    std::size_t from = telling->calls.size();
    host->findKind("menu").chooseMenuItem("Mail");
    update();
    EXPECT_EQ(preferences->ignoredApps(), (std::vector<std::string>{"com.example.other", "com.example.mail"}));
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"refresh", "ignoredApps"}));
    EXPECT_EQ(router->app(), "com.example.mail");
    EXPECT_TRUE(find("2 apps ignored"));
    items = menuItems();
    // An ignored app is no longer offered under the open ones.
    EXPECT_EQ(std::find(items.begin(), items.end(), "Mail"), items.end());

    host->findKind("menu").chooseMenuItem("Notes");
    update();
    // With Notes ignored too, no open app is left to offer and only the way to the disk remains.
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Choose from Applications…"}));
}

// The router has no app set at first, so the first in the list counts as selected. Later the
// selected app is taken off the list, yet the router keeps it, so its page can still switch it
// back.
TEST_F(AppsPageTest, SelectionFallsBackToTheFirstAndARemovedAppStaysShown) {
    preferences->setIgnored("com.example.mail", true);
    preferences->setIgnored("com.example.notes", true);
    column();
    // Neither is installed: each is named by its identifier.
    EXPECT_TRUE(rowSelected("com.example.mail"));
    EXPECT_FALSE(rowSelected("com.example.notes"));
    inspector();
    EXPECT_TRUE(find("Ignored"));

    router->setApp("com.example.notes");
    column();
    label("Move com.example.notes’s windows again").click();
    update();
    // Only the list loses the app. The selection is left alone, unlike the first-row fallback
    // above, which applies when nothing was chosen.
    EXPECT_EQ(preferences->ignoredApps(), (std::vector<std::string>{"com.example.mail"}));
    EXPECT_EQ(router->app(), "com.example.notes");
    inspector();
    EXPECT_TRUE(find("Its windows move"));
    EXPECT_TRUE(find("Its windows move with shortcuts and drags, as every app’s do."));
    switchNamed("Ignore com.example.notes").click();
    update();
    // Ignoring it again puts it at the end of the list.
    EXPECT_EQ(preferences->ignoredApps(), (std::vector<std::string>{"com.example.mail", "com.example.notes"}));
    EXPECT_TRUE(find("Ignored"));
}

TEST_F(AppsPageTest, InstalledAppsCanBeShownInTheFinderOthersSayNotOnThisMac) {
    std::string path = install("Things.app", "com.example.things", "Things");
    preferences->setIgnored("com.example.things", true);
    preferences->setIgnored("com.example.gone", true);
    router->setApp("com.example.things");
    inspector();
    EXPECT_TRUE(find("On this Mac"));
    EXPECT_TRUE(find(path));
    find("Show in Finder").click();
    update();
    ASSERT_EQ(desktop->revealedURLs().size(), 1u);
    // Each reveal is recorded as a list of URLs, so one click gives one list with one entry, and
    // the path has to be compared in its file URL form.
    EXPECT_EQ(desktop->revealedURLs().front(), (std::vector<std::string>{platform::fileURLFromPath(path)}));

    // This app was never installed, so there is no path to show and the Finder button must be
    // absent.
    router->setApp("com.example.gone");
    inspector();
    EXPECT_TRUE(find("Not on this Mac"));
    EXPECT_TRUE(find("com.example.gone"));
    EXPECT_FALSE(find("Show in Finder"));
    column();
    EXPECT_TRUE(find("Not on this Mac"));
    EXPECT_TRUE(find("Its windows stay where you put them"));
}

TEST_F(AppsPageTest, ChoosingFromDiskAddsOnlyABundleWithAnIdentifier) {
    std::string things = install("Things.app", "com.example.things", "Things");
    std::string bare = install("Bare.app", "", "Bare");
    // Left empty, this stands for a panel closed without a choice. The answerer captures it by
    // reference, so assigning it later changes what the next panel returns.
    std::optional<std::string> answer;
    std::string asked;
    ApplicationPanel::setAnswerer([&](const ApplicationPanel& panel) {
        asked = panel.title + "|" + panel.prompt + "|" + panel.startFolder;
        return answer;
    });
    AddAppMenu menu{controller, preferences.get(), router};
    // Two answers must add nothing: no choice at all, and a bundle without an identifier. The
    // ignored list holds identifiers, so the second has nothing to store.
    for (const std::optional<std::string>& refused :
         {std::optional<std::string>(), std::optional<std::string>(platform::fileURLFromPath(bare))}) {
        answer = refused;
        menu.chooseFromApplications();
        EXPECT_TRUE(preferences->ignoredApps().empty());
    }
    // Each panel overwrites this text, so it shows the title, prompt and start folder of the last
    // one.
    EXPECT_EQ(asked, "Ignore an app|Ignore|/Applications");
    answer = platform::fileURLFromPath(things);
    menu.chooseFromApplications();
    menu.chooseFromApplications();  // already ignored: selected, not added twice
    EXPECT_EQ(preferences->ignoredApps(), (std::vector<std::string>{"com.example.things"}));
    EXPECT_EQ(router->app(), "com.example.things");
}

}  // namespace
}  // namespace pellucor::testing
