/*
 * Drives MosaqSystemWatch through the simulated desktop and checks when it reports a change of
 * screen lock, sleep, session, accessibility or Stage Manager. Lock and accessibility news travels
 * over a distributed bus in a temporary folder and needs deliver() before it can be checked, while
 * sleep, session and space changes are seen at once. The shared counter rises with each onChange
 * call, so the tests can tell a real change from a repeated notification. Time is virtual and
 * moves when a test advances the loop.
 */
#include "app/core/mosaq_system_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

class MosaqSystemWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/mosaq-watch-XXXXXX";
        folder = mkdtemp(pattern);
        world = &platform::Desktop::reset();
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder + "/bus");
        // The desktop has to post on the same bus the watch listens to, so it is installed before
        // the watch is made.
        platform::useDistributedNotificationCenter(bus.get());
        storage = std::make_shared<platform::PreferencesStorage>(folder + "/prefs");
        watch = MosaqSystemWatch::make(*bus, platform::NotificationCenter::workspaceCenter(), storage);
        watch->onChange = [this] { ++changes; };
    }
    void TearDown() override {
        // The watch goes before the bus it was given, and the global pointer is cleared before
        // that bus is destroyed. Flushing the storage last keeps a late write from meeting a
        // removed folder.
        watch.reset();
        platform::useDistributedNotificationCenter(nullptr);
        bus.reset();
        storage->flush();
        std::filesystem::remove_all(folder);
    }
    // Posts a marker on the bus and runs the loop until it is back, so every
    // distributed post made before it has been delivered.
    void deliver() {
        bool back = false;
        auto token = bus->addObserver("test.marker", std::nullopt, [&](const auto&) { back = true; });
        bus->post("test.marker");
        loop.runUntil([&] { return back; });
        // The observer refers to a local variable, so it must be gone before this returns.
        bus->removeObserver(token);
    }
    void setStageManager(bool on) {
        // Stage Manager's switch lives in the window manager's preference domain, not in this
        // app's own.
        storage->setAppValue("GloballyEnabled", platform::PropertyValue(on), "com.apple.WindowManager");
    }

    // First among the members, so it is constructed before and destroyed after everything that may
    // use it.
    platform::VirtualMainLoop loop;
    std::string folder;
    platform::Desktop* world = nullptr;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
    std::shared_ptr<platform::PreferencesStorage> storage;
    std::shared_ptr<MosaqSystemWatch> watch;
    int changes = 0;
};

TEST_F(MosaqSystemWatchTest, LockAndUnlockEachReportOnce) {
    watch->start();
    // A second start must not add a second set of observers, or the lock below would count twice.
    watch->start();
    world->setScreenLocked(true);
    deliver();
    EXPECT_TRUE(watch->screenLocked());
    EXPECT_EQ(changes, 1);
    // The same notification again, with the screen already locked, brings no news and no report.
    world->postDistributed(platform::kScreenIsLockedNotification);
    deliver();
    EXPECT_EQ(changes, 1);
    world->setScreenLocked(false);
    deliver();
    EXPECT_FALSE(watch->screenLocked());
    EXPECT_EQ(changes, 2);
}

TEST_F(MosaqSystemWatchTest, SleepAndSessionFollowTheWorkspace) {
    watch->start();
    world->setScreensAsleep(true);
    EXPECT_TRUE(watch->screensAsleep());
    world->setSessionActive(false);
    EXPECT_TRUE(watch->sessionInactive());
    world->setSessionActive(true);
    world->setScreensAsleep(false);
    // Two changes of sleep and two of session, each reported once.
    EXPECT_EQ(changes, 4);

    watch->stop();
    world->setScreensAsleep(true);
    // Screens fell asleep after the stop, so the watch keeps its last reading of awake.
    EXPECT_FALSE(watch->screensAsleep());
    watch->start();
    world->setScreensAsleep(false);
    world->setScreensAsleep(true);
    EXPECT_TRUE(watch->screensAsleep());
}

TEST_F(MosaqSystemWatchTest, TheAccessibilityNotificationRechecksLater) {
    watch->start();
    EXPECT_FALSE(watch->hasAccessibility());
    world->setTrusted(true);
    deliver();
    EXPECT_EQ(changes, 0);
    // The recheck is due 0.4 s after the notification: at 0.39 s it is still pending, and the next
    // 0.01 s lets it run.
    loop.advance(0.39);
    EXPECT_EQ(changes, 0);
    loop.advance(0.01);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(watch->hasAccessibility());

    // Nothing changed: the recheck is silent.
    world->postDistributed(platform::kAccessibilityApiNotification);
    deliver();
    loop.advance(1);
    EXPECT_EQ(changes, 1);
}

TEST_F(MosaqSystemWatchTest, ActivationRechecksStageManager) {
    watch->start();
    auto app = world->launchApplication("com.example.mail", "Mail");
    world->activate(app->processIdentifier());
    // Activating an application while the setting is unchanged reports nothing.
    EXPECT_EQ(changes, 0);
    setStageManager(true);
    world->changeActiveSpace();
    EXPECT_TRUE(watch->stageManagerOn());
    EXPECT_EQ(changes, 1);
}

TEST_F(MosaqSystemWatchTest, SessionLockValueReadings) {
    struct Case {
        std::optional<platform::PropertyValue> value;
        bool locked;
    };
    std::vector<Case> cases = {
        {platform::PropertyValue(true), true},
        {platform::PropertyValue(std::int64_t(1)), true},
        {platform::PropertyValue(std::int64_t(0)), false},
        {platform::PropertyValue("1"), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        platform::SessionDictionary session;
        // Without a value the key is left out, which is a different case from a stored false or 0.
        if (c.value) session[platform::kSessionScreenIsLockedKey] = *c.value;
        world->setSessionDictionary(session);
        // A true boolean and the number 1 count as locked; the text "1" does not, nor does a
        // missing key.
        EXPECT_EQ(MosaqSystemWatch::readScreenLocked(), c.locked);
    }
    // No session dictionary at all also reads as unlocked.
    world->setSessionDictionary(std::nullopt);
    EXPECT_FALSE(MosaqSystemWatch::readScreenLocked());
}

}  // namespace
}  // namespace pellucor
