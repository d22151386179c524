/*
 * Runs the application's launch, reopen and quit paths against a simulated desktop and a stub
 * engine. The delegate drives process-wide objects, so the fixture first points them at a private
 * home and bus, then stops or resets them before each test. Tests advance virtual time across the
 * launch delays and read the result from the ServiceCalls list, the window counters and the
 * controller's state.
 */
#include "app/core/app_delegate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_relaunch.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/mosaq_welcome.h"
#include "app/core/service_calls.h"
#include "app/core/settings_window_opener.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Lines = std::vector<std::string>;

// The launch works on the shared objects: they get a home and a bus of their
// own before anything makes them. HOME is set only while these tests run, as
// other tests start this binary again as a helper with a HOME of their own.
struct LaunchHome {
    // mkdtemp writes the final name into its argument, which is why the pattern is a local array
    // and not a string literal.
    LaunchHome() {
        char pattern[] = "/tmp/mosaq-launch-XXXXXX";
        folder = mkdtemp(pattern);
        bus = new platform::DistributedNotificationCenter(folder + "/bus");
    }
    std::string folder;
    platform::DistributedNotificationCenter* bus;  // lives as long as the shared controller
};

LaunchHome& launchHome() {
    // Made on first use and never deleted, so the folder's name is still readable when the exit
    // handler removes it. The handler calls launchHome() again, by which time the static is set.
    static LaunchHome* home = [] {
        auto* made = new LaunchHome;
        std::atexit([] { std::filesystem::remove_all(launchHome().folder); });
        return made;
    }();
    return *home;
}

class AppDelegateTest : public ::testing::Test {
  protected:
    // Order matters here. HOME and the bus are in place before the first call to
    // MosaqController::shared(), and a controller left running by an earlier test is stopped
    // before its desktop is replaced. The resets that follow let tests compare the shared counters
    // with absolute numbers.
    void SetUp() override {
        const char* home = std::getenv("HOME");
        // Copied, since setenv may invalidate the pointer getenv returned; none means HOME was
        // unset, which differs from empty.
        savedHome = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", launchHome().folder.c_str(), 1);
        platform::useDistributedNotificationCenter(launchHome().bus);
        MosaqController::shared().stop();
        world = &platform::Desktop::reset();
        world->setTrusted(true);
        world->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        ServiceCalls::clear();
        MosaqRelaunch::shared().reset();
        MosaqWelcome::shared().reset();
        MosaqWelcomeWindowController::shared().reset();
        SettingsWindowOpener::shared().reset();
        // Clears a simulated launch reason, such as the login one, so it cannot carry over into
        // this test.
        LaunchReasons::simulate(std::nullopt);
        delegate = std::make_shared<AppDelegate>();
        delegate->watchdogToolPath = PELLUCOR_DEFAULTS_TOOL;
        // Hands out the fixture's own engine, so a test can compare the controller's pointer with
        // it and read its log.
        delegate->makeEngine = [this] { return engine; };
        // Stands in for the menu bar by following the controller's state. The subscription has to
        // be kept in a member, and its callback writes to this fixture.
        delegate->installMenuBar = [this] {
            menuBarWatch = MosaqController::shared().state().subscribe(
                [this](const MosaqState& state) { menuBarStatus = state.statusText(); });
        };
    }
    // The controller outlives the fixture, so it is stopped while the engine, loop and menu bar
    // text it works with still exist.
    void TearDown() override {
        MosaqController::shared().stop();
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
    }
    std::optional<std::string> savedHome;

    bool called(const std::string& call) const {
        const auto& calls = ServiceCalls::list();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    platform::VirtualMainLoop loop;
    platform::Desktop* world = nullptr;
    std::shared_ptr<MosaqStubEngine> engine = std::make_shared<MosaqStubEngine>();
    // What an installed menu bar would show.
    std::string menuBarStatus;
    platform::Subscription menuBarWatch;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, AtLoginEverythingStartsInOrderAndNoWindowOpens) {
    world->forceLoginItemStatus(platform::LoginItemStatus::enabled);
    LaunchReasons::simulate(LaunchReason::login);
    delegate->applicationDidFinishLaunching();
    // Longer than both window delays tested below, 0.6 and 0.4 seconds, so the zero counts mean no
    // window was even scheduled.
    loop.advance(1);
    EXPECT_EQ(ServiceCalls::list(), (Lines{"launch reason login", "offer move Pellucor Mosaq", "updater start",
                                           "settings observe hide", "menu bar install", "welcome app did launch"}));
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_EQ(MosaqController::shared().enginePointer(), engine);
    EXPECT_TRUE(engine->isActive());
    EXPECT_EQ(menuBarStatus, "Shortcuts and snap areas on");
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 0);
    // The relaunch service hears the trust on every refresh.
    int before = MosaqRelaunch::shared().accessibilityCalls();
    MosaqController::shared().refresh();
    EXPECT_EQ(MosaqRelaunch::shared().accessibilityCalls(), before + 1);
}

TEST_F(AppDelegateTest, OpenedByTheUserShowsTheWelcomeThenLaterTheSettings) {
    delegate->applicationDidFinishLaunching();
    loop.advance(0.59);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 0);
    // Reaches 0.6 seconds exactly, when the welcome is due; at 0.59 it had not opened.
    loop.advance(0.01);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 1);
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);

    // Reopen brings the welcome forward while it shows; the answer is always false.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 2);
    MosaqWelcome::shared().setShowing(false);
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 1);

    // Once the welcome is finished, opening shows the settings 0.4 s later.
    MosaqController::shared().stop();
    SettingsWindowOpener::shared().reset();
    MosaqPreferences::shared().markWelcomeFinished();
    delegate->applicationDidFinishLaunching();
    loop.advance(0.39);
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);
    loop.advance(0.01);
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 1);
}

// The launch must hold back while the older process lives, then carry on by itself once that
// process ends.
TEST_F(AppDelegateTest, ARelaunchedCopyWaitsForTheCopyBefore) {
    // Puts a running application under process identifier 4242, the one the relaunch is told to
    // wait for.
    auto before = world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                                           platform::ActivationPolicy::accessory, 4242);
    MosaqRelaunch::shared().setRelaunchedFrom(4242);
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(MosaqRelaunch::shared().isWaiting());
    EXPECT_TRUE(called("waiting for the copy before (4242) to quit"));
    EXPECT_FALSE(MosaqController::shared().isStarted());

    // Nothing answers a reopen while waiting.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);

    // A full second changes nothing while the old copy runs; only its end releases the launch,
    // noticed within 0.05 seconds.
    loop.advance(1);
    EXPECT_FALSE(MosaqController::shared().isStarted());
    world->terminate(4242);
    loop.advance(0.05);
    EXPECT_FALSE(MosaqRelaunch::shared().isWaiting());
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_TRUE(called("launch reason opened"));
    // Past both window delays again: a relaunch opens neither window by itself, even though its
    // recorded reason is "opened".
    loop.advance(1);
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);
    EXPECT_EQ(MosaqWelcomeWindowController::shared().timesShown(), 0);
    (void)before;
}

// The old copy is never terminated here, so only the time limit can let the launch go on: not yet
// at 9.9 seconds, done by 10.05.
TEST_F(AppDelegateTest, TheWaitGivesUpAfterTenSeconds) {
    world->launchApplication(std::string("app.ostermere.mosaq"), std::string("Pellucor Mosaq"),
                             platform::ActivationPolicy::accessory, 4343);
    MosaqRelaunch::shared().setRelaunchedFrom(4343);
    delegate->applicationDidFinishLaunching();
    loop.advance(9.9);
    EXPECT_FALSE(MosaqController::shared().isStarted());
    loop.advance(0.15);
    EXPECT_TRUE(MosaqController::shared().isStarted());

    // Quitting stops the controller, which puts macOS's tiling back first.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(MosaqController::shared().isStarted());
    // Skips the 13 characters of time and space that begin a log line, leaving the action to
    // compare.
    EXPECT_EQ(engine->log().back().substr(13), "stop");
}

}  // namespace
}  // namespace pellucor
