// The About column and pages over an updater of their own on the simulated
// desktop: both update states, the version when the bundle has none, the
// maker's links, the notices sheet and the family rows.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/lifecycle/mosaq_updater.h"
#include "app/settings/pages/licenses_sheet.h"
#include "app/settings/view/about_column.h"
#include "app/settings/view/about_inspector.h"
#include "app/settings/view/maker_site.h"
#include "platform/desktop/desktop.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"
#include "platform/ui/view_host.h"

namespace pellucor {
namespace {

using platform::MainBundle;
using platform::ui::NodeRef;
using platform::ui::View;
using platform::ui::ViewHost;

constexpr const char* feed = "https://updates.ostermere.app/mosaq/feed";

// The configured flag changes nothing but the path, with or without the ".app" ending; the feed
// and key are set in both cases. Passing nullopt leaves the version key out altogether, which is
// not the same as an empty version.
MainBundle bundle(bool configured, std::optional<std::string> version = "1.4") {
    MainBundle b{configured ? "/Applications/Pellucor Mosaq.app" : "/Applications/Pellucor Mosaq", {}};
    if (version) b.info["CFBundleShortVersionString"] = *version;
    b.info["CFBundleVersion"] = "140";
    b.info[platform::updateFeedURLKey] = feed;
    b.info[platform::updatePublicKeyKey] = "key";
    return b;
}

// Each test gets its own preferences folder, updater and router, but the desktop, the update
// service and the main bundle are shared by the whole process and have to be reset around each
// test.
class AboutPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Desktop::reset();
        platform::SoftwareUpdateService::shared().reset();
        // The defaults must exist before the next line hands them to the updater. They sit in an
        // optional so that they can be built here.
        defaults.emplace(std::make_shared<platform::PreferencesStorage>(folder / "prefs"), "app.ostermere.mosaq");
        updater = std::make_shared<MosaqUpdater>(*defaults, FeedOverrideRules{"ostermere.app", false});
    }
    void TearDown() override {
        // The host goes first because the views it holds were given the updater as a raw pointer.
        host.reset();
        updater.reset();
        MainBundle::reset();
        platform::SoftwareUpdateService::shared().reset();
    }
    // Each call replaces the host, so a test can show several pages in turn without carrying view
    // state from one to the next.
    void show(View view) {
        host = std::make_unique<ViewHost>(std::move(view), Size{560, 640});
        update();
    }
    void update() {
        // Queued work runs before the host updates, so the drawing includes whatever that work
        // changed.
        loop.drain();
        host->update();
    }
    NodeRef find(const std::string& text) { return host->findText(text); }
    platform::SoftwareUpdateService& service() { return platform::SoftwareUpdateService::shared(); }

    // Members are destroyed in reverse order, so the loop, declared first, outlives the updater
    // and the host.
    platform::VirtualMainLoop loop{platform::Date(800000000)};
    platform::testing::TemporaryFolder folder;
    std::optional<platform::UserDefaults> defaults;
    std::shared_ptr<MosaqUpdater> updater;
    std::shared_ptr<MosaqSettingsRouter> router = MosaqSettingsRouter::make();
    std::unique_ptr<ViewHost> host;
};

TEST_F(AboutPagesTest, WithoutUpdateConfigurationThereIsNothingToCheck) {
    MainBundle::setCurrent(bundle(false));
    updater->start();
    show(UpdatesPage{updater.get()});
    EXPECT_TRUE(find("Pellucor Mosaq 1.4"));
    EXPECT_TRUE(find("Updates come with the app from " + MakerSite::host() + "."));
    EXPECT_FALSE(find("Check Now"));
    EXPECT_FALSE(find("Install…"));
    EXPECT_FALSE(find("Check for updates automatically"));
    EXPECT_TRUE(find("Updates are signed by Pellucor and checked before they install"));

    const auto rows = AboutColumn::rows(*updater);
    // The title is checked first so that a change in the order of the rows shows up here and not
    // as a puzzling subtitle.
    EXPECT_EQ(rows[1].title, "Updates");
    EXPECT_EQ(rows[1].subtitle, "Version 1.4");
}

TEST_F(AboutPagesTest, ConfiguredUpdatesCheckInstallAndSwitchAutomaticChecks) {
    MainBundle::setCurrent(bundle(true));
    // The feed offers 1.5, build 150, against the bundle's 1.4, build 140, so a check has an
    // update to show.
    service().publishFeed(feed, {{"1.5", "150"}});
    updater->start();
    show(UpdatesPage{updater.get()});
    EXPECT_TRUE(find("Not checked yet."));
    ASSERT_TRUE(find("Check Now"));
    EXPECT_TRUE(find("Check Now").isEnabled());
    EXPECT_TRUE(find("Check for updates automatically"));

    find("Check Now").click();
    update();
    EXPECT_EQ(service().shown, std::vector<std::string>{"update 1.5"});

    // The results of a check are set by hand to reach the next state directly: 2 * 3600 seconds
    // back reads as "2 hours ago", and a pending version swaps Check Now for Install.
    updater->lastChecked.set(platform::Date::now().addingTimeInterval(-2 * 3600));
    updater->pendingVersion.set("1.5");
    update();
    EXPECT_TRUE(find("Checked 2 hours ago."));
    EXPECT_TRUE(find("Pellucor Mosaq 1.5 is ready"));
    EXPECT_TRUE(find("Install…"));
    EXPECT_FALSE(find("Check Now"));
    EXPECT_EQ(AboutColumn::rows(*updater)[1].subtitle, "Version 1.4 · an update is ready");

    // The same switch that governs checking must also disable Install, while the button stays on
    // the page.
    updater->canCheck.set(false);
    update();
    EXPECT_FALSE(find("Install…").isEnabled());

    // The click below only flips the switch, so the expected "off" means something only if it
    // starts "on".
    ASSERT_TRUE(updater->checksAutomatically().value());
    for (auto& node : host->findAll([](const platform::ui::Element&) { return true; })) {
        // Both the label and the toggle trait must match, since a plain text with the same words
        // would not react as the switch does.
        if (node.accessibilityLabel() == "Check for updates automatically" &&
            platform::ui::hasTrait(node.traits(), platform::ui::AccessibilityTrait::toggle)) {
            node.click();
            // One click is enough; a second match would turn the checks on again.
            break;
        }
    }
    update();
    EXPECT_FALSE(updater->checksAutomatically().value());
    // The change has to reach the update controller underneath, not just the value the page shows.
    EXPECT_FALSE(updater->controller()->updater().automaticallyChecksForUpdates());
}

TEST_F(AboutPagesTest, CheckNowDoesNothingBeforeTheUpdaterStarts) {
    MainBundle::setCurrent(bundle(true));
    service().publishFeed(feed, {{"1.5", "150"}});
    // The bundle is configured and the feed has an update, so the missing start() is the one thing
    // that can keep the service quiet.
    UpdatesPage::checkNow(*updater);
    EXPECT_TRUE(service().shown.empty());
}

TEST_F(AboutPagesTest, ABundleWithoutVersionShowsVersionAndNothingAfter) {
    MainBundle::setCurrent(bundle(false, std::nullopt));
    // Wrapping each page in View gives the list one element type. The updater is never started
    // here, so the pages must draw without that too.
    for (View page : {View(AboutPage{}), View(UpdatesPage{updater.get()}), View(AboutColumn{router, updater.get()})}) {
        show(page);
        // The trailing space is part of the expected text: the prefix stays and nothing follows
        // it.
        EXPECT_TRUE(find("Version ")) << host->rootRef().text();
    }
    show(UpdatesPage{updater.get()});
    EXPECT_TRUE(find("Pellucor Mosaq "));
}

TEST_F(AboutPagesTest, ChoosingARowOpensItsPage) {
    MainBundle::setCurrent(bundle(false));
    // The section is chosen first so that the click on a row changes the topic inside About, as
    // the place "about/privacy" then shows.
    router->setSection(MosaqSettingsSection::about);
    show(AboutColumn{router, updater.get()});
    for (const char* title : {"Pellucor Mosaq", "Updates", "Privacy", "Open-source software", "More from Pellucor"})
        EXPECT_TRUE(find(title)) << title;
    find("Privacy").click();
    update();
    EXPECT_EQ(router->aboutTopic(), MosaqAboutTopic::privacy);
    EXPECT_EQ(router->placeID(), "about/privacy");
}

TEST_F(AboutPagesTest, LinksGoToTheMakersPages) {
    show(AboutPage{});
    find(MakerSite::host()).click();
    // Showing the second page also drains the loop, so the first link's work is done before the
    // next click.
    show(PrivacyPage{});
    find("Privacy Policy").click();
    update();
    const std::string site = "https://" + MakerSite::host();
    // The whole list is compared, which checks the order of the two addresses and that no click
    // opened one twice.
    EXPECT_EQ(platform::Desktop::current().openedURLs(), (std::vector<std::string>{site, site + "/privacy"}));
}

TEST(MakerSiteTest, FormsOnlyPlainAddressesOfTheHost) {
    struct Case {
        const char* path;
        const char* host;
        // Without a value the address must be refused. The host keeps its capitals when accepted,
        // while a user part, a port, a path or a final dot in it is refused. A path must start
        // with a single slash and carry no query or percent escapes.
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"", "ostermere.app", "https://ostermere.app"},
        {"/privacy", "ostermere.app", "https://ostermere.app/privacy"},
        {"/vesk", "Ostermere.App", "https://Ostermere.App/vesk"},
        {"", "", std::nullopt},
        {"", "evil.example@ostermere.app", std::nullopt},
        {"", "ostermere.app:8443", std::nullopt},
        {"", "ostermere.app/x", std::nullopt},
        {"", "ostermere.app.", std::nullopt},
        {"privacy", "ostermere.app", std::nullopt},
        {"/a?b=1", "ostermere.app", std::nullopt},
        {"//evil.example", "ostermere.app", std::nullopt},
        {"/%2e%2e", "ostermere.app", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakerSite::page(c.path, c.host), c.address) << c.path << " @ " << c.host;
}

TEST_F(AboutPagesTest, FamilyRowsOpenInstalledAppsAndOtherwiseTheirPages) {
    platform::Desktop::current().installApplication("app.ostermere.talmir", "file:///Applications/Talmir.app");
    show(FamilyPage{});
    // Texts are read row by row through the identifier, because "Learn More" stands in several
    // rows and a search of the whole page could not tell whose it is.
    auto rowTexts = [&](const char* bundleID) { return host->findIdentifier(bundleID).texts(); };
    const auto talmir = rowTexts("app.ostermere.talmir");
    EXPECT_NE(std::find(talmir.begin(), talmir.end(), "On this Mac"), talmir.end());
    EXPECT_NE(std::find(talmir.begin(), talmir.end(), "Open"), talmir.end());
    for (const auto& entry : FamilyPage::entries()) {
        // The installed app is skipped, as its row shows "On this Mac" and "Open" in place of the
        // detail and the web button.
        if (entry.bundleID == "app.ostermere.talmir") continue;
        const auto texts = rowTexts(entry.bundleID.c_str());
        EXPECT_NE(std::find(texts.begin(), texts.end(), entry.detail), texts.end()) << entry.name;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Learn More"), texts.end()) << entry.name;
    }

    find("Open").click();
    host->findIdentifier("app.ostermere.kestrin").findText("Learn More").click();
    update();
    auto& desktop = platform::Desktop::current();
    // An assertion, because the next line reads the first element and would go out of range on an
    // empty list.
    ASSERT_EQ(desktop.openedApplications().size(), 1u);
    EXPECT_EQ(desktop.openedApplications()[0].url, "file:///Applications/Talmir.app");
    EXPECT_EQ(desktop.openedURLs(), std::vector<std::string>{"https://" + MakerSite::host() + "/kestrin"});

    // Removed while the page is open: the next drawing shows the web page's button.
    desktop.uninstallApplication("app.ostermere.talmir");
    host->invalidate();
    update();
    EXPECT_FALSE(find("On this Mac"));
}

TEST_F(AboutPagesTest, TheNoticesOpenOnceAsASheetOfTheWindow) {
    // Without a window there is nothing to attach a sheet to, and the call must simply return.
    SoftwarePage::viewLicenses(nullptr);

    platform::render::Window window(Rect(100, 100, 820, 600), platform::render::WindowStyle::titled);
    window.orderFront();
    SoftwarePage::viewLicenses(&window);
    platform::render::Window* sheet = window.attachedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->frame().size, LicensesSheet::contentSize);
    EXPECT_EQ(sheet->minSize(), LicensesSheet::minimumSize);
    SoftwarePage::viewLicenses(&window);
    // Comparing the pointers shows that the second call kept the open sheet and did not put a new
    // one in its place.
    EXPECT_EQ(window.attachedSheet(), sheet);

    sheet->host()->findText("Done").click();
    // The sheet is detached once the loop has run, and the old pointer must not be used after
    // this.
    loop.drain();
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

}  // namespace
}  // namespace pellucor
