/*
 * Checks how accessibility trust is read and requested, and how a watcher reports its changes. The
 * watcher's fixture replaces the real trust check with a flag and a counter, and a virtual loop
 * moves its timers. Tests flip the flag, post a notification or advance time, then look at the
 * values sent and the checks made.
 */
#include "app/core/accessibility_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

TEST(AccessibilityAccessTest, ReadsPromptsAndOpensThePane) {
    platform::Desktop& world = platform::Desktop::reset();
    EXPECT_FALSE(AccessibilityAccess::isGranted());
    EXPECT_FALSE(AccessibilityAccess::request());
    EXPECT_EQ(world.prompts(), 1);
    AccessibilityAccess::openSettings();
    ASSERT_EQ(world.openedURLs().size(), 1u);
    EXPECT_EQ(world.openedURLs()[0], "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

    // The first observation only sets a starting point when trust is missing; after it, each flip
    // is reported once as granted or revoked.
    AccessibilityAccess::GrantWatch watch;
    EXPECT_FALSE(watch.observe(false));
    EXPECT_EQ(watch.observe(true), AccessibilityAccess::GrantWatch::Change::granted);
    EXPECT_EQ(watch.observe(false), AccessibilityAccess::GrantWatch::Change::revoked);
}

class AccessibilityWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mosaq-ax-XXXXXX";
        folder = mkdtemp(pattern);
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder);
        // Polls every 2 seconds; the pair holds the delays of the extra checks after an
        // accessibility notification.
        watcher = AccessibilityWatcher::make(
            [this] {
                ++checks;
                return trusted;
            },
            2.0, {0.5, 1.5}, *bus, app);
        sub = watcher->changes().subscribe([this](const bool& v) { sent.push_back(v); });
    }
    void TearDown() override {
        // The watcher was given a reference to the bus, so it goes first.
        watcher.reset();
        bus.reset();
        std::filesystem::remove_all(folder);
    }

    platform::VirtualMainLoop loop;
    std::string folder;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
    platform::NotificationCenter app;
    bool trusted = true;
    int checks = 0;
    std::shared_ptr<AccessibilityWatcher> watcher;
    platform::Subscription sub;
    std::vector<bool> sent;
};

TEST_F(AccessibilityWatcherTest, PollsOnlyWhileTrustIsMissing) {
    watcher->start();
    // A second start must not add another observer, which the count of 1 below shows.
    watcher->start();
    EXPECT_FALSE(watcher->isPolling());
    EXPECT_EQ(app.observerCount(), 1u);

    trusted = false;
    app.post(platform::NSApplicationDidBecomeActiveNotification);
    EXPECT_EQ(sent, std::vector<bool>{false});
    EXPECT_FALSE(watcher->isGranted().value());
    ASSERT_TRUE(watcher->isPolling());
    EXPECT_EQ(watcher->poll().tolerance(), 0.5);

    trusted = true;
    // Stops just short of the 2-second poll: nothing new is sent at 1.9, and the last 0.1 brings
    // the check that finds trust and ends the polling.
    loop.advance(1.9);
    EXPECT_EQ(sent.size(), 1u);
    loop.advance(0.1);
    EXPECT_EQ(sent, (std::vector<bool>{false, true}));
    EXPECT_FALSE(watcher->isPolling());
}

TEST_F(AccessibilityWatcherTest, ANotificationRechecksThreeTimes) {
    watcher->start();
    int before = checks;
    watcher->accessibilityNotified();
    loop.advance(0.5);
    // Now 1.5 seconds in, past both delays: one check for the notification itself and one per
    // delay make three. Trust never changed, so nothing is sent.
    loop.advance(1.0);
    EXPECT_EQ(checks - before, 3);
    EXPECT_TRUE(sent.empty());

    watcher->stop();
    EXPECT_EQ(app.observerCount(), 0u);
    EXPECT_FALSE(watcher->isPolling());
}

}  // namespace
}  // namespace pellucor
