/*
 * Checks which feed address the updater accepts, which item it picks from a feed, and how its
 * values follow the update framework. The first three tests run tables of cases through functions
 * that need no updater object. The fixture then builds an updater over a configured bundle,
 * preferences in a temporary folder and a shared service that is reset around each test. A test
 * typically publishes a feed, starts the updater, runs a check and reads what was shown and what
 * the status says. Notices from the framework pass through the main loop, so several results are
 * read only after `loop.drain`.
 */
#include "app/lifecycle/mosaq_updater.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using platform::MainBundle;
using platform::UpdateItem;

constexpr const char* bundleFeed = "https://updates.ostermere.app/mosaq/feed";

// Version 1.4 with build 140 is the running copy that feed items are measured against: major
// version 1, and no build below 140.
MainBundle configuredBundle(std::string version = "1.4", std::string build = "140") {
    return {"/Applications/Pellucor Mosaq.app",
            {{"CFBundleShortVersionString", version},
             {"CFBundleVersion", build},
             {platform::updateFeedURLKey, bundleFeed},
             {platform::updatePublicKeyKey, "key"}}};
}

// The build is optional because a feed entry may come without one.
UpdateItem item(std::string display, std::optional<std::string> build) { return {display, build}; }

TEST(FeedOverrideTest, OnlyLoopbackAndTheMakersHttpsDomainReplaceTheFeed) {
    const FeedOverrideRules testBuild{"ostermere.app", true};
    const FeedOverrideRules releaseBuild{"ostermere.app", false};
    struct Case {
        const char* url;
        bool inTestBuild;
        bool inReleaseBuild;
    };
    // The host must be the domain itself or end in a dot followed by it, so
    // "updates.Ostermere.APP" passes and "evilostermere.app" doesn't. Case is ignored in the host
    // but not in the scheme. Anything that could make the host read differently elsewhere is
    // refused: a user part, a trailing dot, a percent escape, brackets around a name. Loopback is
    // matched by its usual spellings, so "127.1" and the long form of "::1" fail. A port must be
    // present after its colon and fit, which rules out 99999.
    const Case cases[] = {
        {"http://localhost:8080/feed.xml", true, false},
        {"https://127.0.0.1/feed.xml", true, false},
        {"http://[::1]:9000/feed.xml", true, false},
        {"https://LOCALHOST/feed.xml", true, false},
        {"ftp://localhost/feed.xml", false, false},
        {"http://127.1/feed.xml", false, false},
        {"https://ostermere.app/feed.xml", true, true},
        {"https://updates.Ostermere.APP/feed.xml", true, true},
        {"https://ostermere.app:8443", true, true},
        {"http://ostermere.app/feed.xml", false, false},
        {"HTTPS://ostermere.app/feed.xml", false, false},
        {"https://evilostermere.app/feed.xml", false, false},
        {"https://ostermere.app.example.com/feed.xml", false, false},
        {"https://user@ostermere.app/feed.xml", false, false},
        {"https://ostermere.app@example.com/feed.xml", false, false},
        {"https://ostermere.app:@example.com/", false, false},
        {"https://ostermere.app./feed.xml", false, false},
        {"https://localhost./feed.xml", false, false},
        {"https://ostermere.app%2eexample.com/", false, false},
        {"https://::1/feed.xml", false, false},
        {"https://[::1/feed.xml", false, false},
        {"https://[ostermere.app]/feed.xml", false, false},
        {"http://[::.]/feed.xml", false, false},
        {"http://[0:0:0:0:0:0:0:1]/feed.xml", false, false},
        {"https://ostermere.app:99999/", false, false},
        {"https://ostermere.app:/", false, false},
        {"https:///feed.xml", false, false},
        {"https:ostermere.app/feed.xml", false, false},
        {"ostermere.app/feed.xml", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // An accepted address comes back exactly as stored, capitals included; a refused one gives
        // no value, which leaves the bundle's feed in force.
        const std::optional<std::string> stored = std::string(c.url);
        EXPECT_EQ(MosaqUpdater::feedOverride(stored, testBuild), c.inTestBuild ? stored : std::nullopt) << c.url;
        EXPECT_EQ(MosaqUpdater::feedOverride(stored, releaseBuild), c.inReleaseBuild ? stored : std::nullopt) << c.url;
    }
    EXPECT_EQ(MosaqUpdater::feedOverride(std::nullopt, testBuild), std::nullopt);
    // The brackets belong to the address syntax, not to the host, so they are gone after parsing
    // and the port is split off.
    EXPECT_EQ(FeedAddress::parse("http://[::1]:9000/")->host, "::1");
}

TEST(BestItemTest, NewerMajorVersionsKeepTheChoiceWithinTheRunningOne) {
    struct Case {
        const char* what;
        std::vector<UpdateItem> feed;
        // Three kinds of answer: an item is the choice, `UpdateItem::empty()` means that no update
        // may be offered, and no value leaves the choice to the framework.
        std::optional<UpdateItem> answer;
    };
    const UpdateItem empty = UpdateItem::empty();
    // The rule applies only when the feed holds a readable version with a major above 1. Then the
    // candidates are items of major 1 with a build of at least 140, and the greatest build wins,
    // the earlier item on a tie. With 1.5 (150), 1.6 (1000) and 2.0 (200), the last one triggers
    // the rule and 1.6 is chosen, since 1000 beats 150 as a number though not as text. With 1.6
    // (130) and 2.0 (200) no candidate remains, so the answer is the empty item.
    const Case cases[] = {
        {"same major wins over the new one", {item("1.5", "150"), item("2.0", "200")}, item("1.5", "150")},
        {"only the new major: no update", {item("2.0", "200")}, empty},
        {"no new major: the framework chooses", {item("1.5", "150"), item("1.6", "160")}, std::nullopt},
        {"equal builds: the earlier",
         {item("1.5", "150"), item("1.5.1", "150"), item("2.0", "200")},
         item("1.5", "150")},
        {"greatest build by number",
         {item("1.5", "150"), item("1.6", "1000"), item("2.0", "200")},
         item("1.6", "1000")},
        {"lower build dropped", {item("1.6", "130"), item("2.0", "200")}, empty},
        {"no build compares as empty", {item("1.6", std::nullopt), item("2.0", "200")}, empty},
        {"the running build itself stays", {item("1.4", "140"), item("2.0", "200")}, item("1.4", "140")},
        {"lower majors are never candidates", {item("0.9", "900"), item("2.0", "200")}, empty},
        {"unparsed items are never candidates", {item("next", "999"), item("2.0", "200")}, empty},
        {"unparsed items never trigger the rule", {item("next", "999")}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MosaqUpdater::bestItem(c.feed, configuredBundle()), c.answer) << c.what;

    // "nightly" has no major version to stay within, so the framework decides even with 2.0 on
    // offer.
    EXPECT_EQ(MosaqUpdater::bestItem({item("2.0", "200")}, configuredBundle("nightly")), std::nullopt);
    // A bundle with no version entry at all is treated differently from an unreadable one: nothing
    // is offered, not even 1.5.
    EXPECT_EQ(MosaqUpdater::bestItem({item("1.5", "150"), item("2.0", "200")}, MainBundle{"/x.app", {}}),
              UpdateItem::empty());
}

TEST(RelativeDateTextTest, NamesWhereItCan) {
    const platform::Date now(1000000000);
    struct Case {
        double secondsAgo;
        const char* text;
    };
    // 59 seconds still count as now and 60 make a minute. A distance of one day, week or year gets
    // a name, while larger counts keep their number, as in "3 days ago". 400 days come to one
    // whole year.
    const Case cases[] = {{0, "now"},
                          {59, "now"},
                          {60, "1 minute ago"},
                          {3 * 3600, "3 hours ago"},
                          {86400, "yesterday"},
                          {3 * 86400, "3 days ago"},
                          {7 * 86400, "last week"},
                          {-86400, "tomorrow"},
                          {-7200, "in 2 hours"},
                          {400 * 86400, "last year"}};
    // The sign is turned round here, so a row with a negative number lies in the future: -7200
    // puts the date two hours ahead of `now`.
    for (const auto& c : cases)
        EXPECT_EQ(relativeDateText(now.addingTimeInterval(-c.secondsAgo), now), c.text);
}

class MosaqUpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Desktop::reset();
        platform::SoftwareUpdateService::shared().reset();
        // `start` needs a bundle with a feed and a key, so the configured one is made current for
        // every test; a test that wants another replaces it before starting.
        MainBundle::setCurrent(configuredBundle());
        defaults.emplace(std::make_shared<platform::PreferencesStorage>(folder / "prefs"), "app.ostermere.mosaq");
        // Built with the release rules, so a loopback override is refused in the tests below.
        updater = std::make_shared<MosaqUpdater>(*defaults, FeedOverrideRules{"ostermere.app", false});
    }
    // The updater goes first, while the bundle and the service it works with are still as it knew
    // them.
    void TearDown() override {
        updater.reset();
        MainBundle::reset();
        platform::SoftwareUpdateService::shared().reset();
    }
    platform::SoftwareUpdateService& service() { return platform::SoftwareUpdateService::shared(); }
    // Reached through the controller, which exists only after `start` on a configured bundle.
    platform::SoftwareUpdater& framework() { return updater->controller()->updater(); }

    // Members are destroyed in reverse order, so the loop, the folder and the preferences all
    // outlive the updater declared after them.
    platform::VirtualMainLoop loop{platform::Date(800000000)};
    platform::testing::TemporaryFolder folder;
    std::optional<platform::UserDefaults> defaults;
    std::shared_ptr<MosaqUpdater> updater;
};

TEST_F(MosaqUpdaterTest, BuildWithoutFeedOrKeyNeverStarts) {
    // Each bundle lacks exactly one requirement: the `.app` ending of the path, the feed address,
    // or the public key.
    const MainBundle unconfigured[] = {
        {"/Applications/Pellucor Mosaq", configuredBundle().info},
        {"/Applications/Pellucor Mosaq.app", {{platform::updatePublicKeyKey, "key"}}},
        {"/Applications/Pellucor Mosaq.app", {{platform::updateFeedURLKey, bundleFeed}}},
    };
    for (const auto& bundle : unconfigured)
        EXPECT_FALSE(MosaqUpdater::isConfigured(bundle)) << bundle.path;
    EXPECT_TRUE(MosaqUpdater::isConfigured(configuredBundle()));

    MainBundle::setCurrent(unconfigured[1]);
    // An update is waiting at the usual address, so the empty `shown` below comes from the updater
    // not starting and not from an empty feed.
    service().publishFeed(bundleFeed, {item("1.5", "150")});
    updater->start();
    updater->checkNow();
    EXPECT_FALSE(updater->hasController());
    EXPECT_FALSE(updater->canCheck.value());
    EXPECT_TRUE(service().shown.empty());
    // This bundle has no version entry, hence nothing after the word.
    EXPECT_EQ(updater->statusText(), "Version ");
}

TEST_F(MosaqUpdaterTest, StartMirrorsTheFrameworkOnce) {
    // The loop's clock starts at 800000000, which is 10000 seconds later, or 2 hours 46 minutes;
    // the text rounds down to 2 hours.
    service().lastCheck = platform::Date(799990000);
    updater->start();
    auto* first = updater->controller();
    updater->start();
    // The same pointer shows that a second start keeps the controller instead of building another.
    EXPECT_EQ(updater->controller(), first);
    EXPECT_TRUE(updater->canCheck.value());
    EXPECT_TRUE(updater->checksAutomatically().value());
    EXPECT_EQ(updater->lastChecked.value(), service().lastCheck);
    EXPECT_EQ(updater->statusText(), "Version 1.4 · checked 2 hours ago");
}

TEST_F(MosaqUpdaterTest, UserCheckStaysWithinTheMajorVersionAndSkipsBadSignatures) {
    updater->start();
    // The forged and the beta item have greater builds than 1.5, so the result would differ if
    // either took part in the choice. The item on the "pellucor" channel is allowed, and 2.0 is
    // there to bring the major version rule into play.
    UpdateItem forged = item("1.6", "160");
    forged.signatureValid = false;
    UpdateItem beta = item("1.7", "170");
    beta.channel = "beta";
    UpdateItem ours = item("1.5", "150");
    ours.channel = "pellucor";
    service().publishFeed(bundleFeed, {ours, forged, beta, item("2.0", "200")});
    updater->checkNow();
    EXPECT_EQ(service().shown, std::vector<std::string>{"update 1.5"});
    EXPECT_EQ(framework().lastFeedURL(), std::optional<std::string>(bundleFeed));
}

TEST_F(MosaqUpdaterTest, FeedOverrideReachesTheFramework) {
    const std::string beta = "https://beta.ostermere.app/feed";
    defaults->set(MosaqUpdater::feedURLKey, beta);
    // Published only at the override address, so finding 1.9 proves that the check read that feed.
    service().publishFeed(beta, {item("1.9", "190")});
    updater->start();
    updater->checkNow();
    EXPECT_EQ(framework().lastFeedURL(), std::optional<std::string>(beta));
    EXPECT_EQ(service().shown, std::vector<std::string>{"update 1.9"});

    // Changed without a restart: the override is read again for each check, and a refused one
    // falls back to the bundle's feed.
    defaults->set(MosaqUpdater::feedURLKey, std::string("http://localhost/feed"));
    updater->checkNow();
    EXPECT_EQ(framework().lastFeedURL(), std::optional<std::string>(bundleFeed));
}

TEST_F(MosaqUpdaterTest, ScheduledFindIsShownGentlyUntilAttendedTo) {
    service().publishFeed(bundleFeed, {item("1.5", "150"), item("2.0", "200")});
    updater->start();
    // The second argument says whether the application is in immediate focus. Without it the
    // framework shows nothing itself, and the updater has to announce the find through
    // `pendingVersion`.
    framework().check(false, false);
    EXPECT_TRUE(service().shown.empty());
    loop.drain();
    EXPECT_EQ(updater->pendingVersion.value(), std::optional<std::string>("1.5"));
    EXPECT_EQ(updater->statusText(), "Version 1.4 · an update is ready");

    // Attending to the update withdraws the reminder, and the status goes back to the time of the
    // last check, which is now because the clock hasn't moved.
    framework().userAttended();
    loop.drain();
    EXPECT_EQ(updater->pendingVersion.value(), std::nullopt);
    EXPECT_EQ(updater->statusText(), "Version 1.4 · checked now");
    loop.advance(86400);
    EXPECT_EQ(updater->statusText(), "Version 1.4 · checked yesterday");

    // In immediate focus the framework shows it itself.
    framework().check(false, true);
    loop.drain();
    EXPECT_EQ(service().shown, std::vector<std::string>{"update 1.5"});
    EXPECT_EQ(updater->pendingVersion.value(), std::nullopt);
}

TEST_F(MosaqUpdaterTest, InstallWritesTheRelaunchMarkFirst) {
    service().publishFeed(bundleFeed, {item("1.5", "150")});
    updater->start();
    framework().check(false, false);
    loop.drain();
    ASSERT_TRUE(framework().installFoundUpdate());
    // Read before the loop is drained, so the mark must be written within the install call itself
    // and not by a later notice.
    EXPECT_EQ(defaults->date("pellucor.launch.relaunchMarkedAt"), std::optional(platform::Date::now()));
    loop.drain();
    EXPECT_EQ(updater->pendingVersion.value(), std::nullopt);
}

TEST_F(MosaqUpdaterTest, AutomaticChecksFollowBothWays) {
    updater->start();
    updater->setChecksAutomatically(false);
    EXPECT_FALSE(service().automaticallyChecks);

    // A change made outside the updater reaches its value through the loop, so the old value
    // stands until the drain. The updater's own setter above reached the service at once.
    service().changeAutomaticChecksElsewhere(true);
    EXPECT_FALSE(updater->checksAutomatically().value());
    loop.drain();
    EXPECT_TRUE(updater->checksAutomatically().value());
}

TEST_F(MosaqUpdaterTest, NoticesAfterTheUpdaterIsGoneDoNothing) {
    service().publishFeed(bundleFeed, {item("1.5", "150")});
    updater->start();
    // Leaves a notice waiting in the loop. It must not own the updater, or the weak pointer below
    // would not expire.
    framework().check(false, false);
    std::weak_ptr<MosaqUpdater> weak = updater;
    updater.reset();
    EXPECT_TRUE(weak.expired());
    // Delivers the notice after its updater is gone; getting through this call without a crash is
    // the whole check.
    loop.drain();
}

}  // namespace
}  // namespace pellucor
