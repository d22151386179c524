#include "app/core/app_delegate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/service_calls.h"
#include "app/core/settings_window_opener.h"
#include "platform/desktop/apple_event.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Lines = std::vector<std::string>;

// The relaunch and the welcome as the launch sees them: a copy before that
// quits when told, a welcome that counts its windows.
struct FakeLifecycle : AppLifecycleHooks {
    std::optional<std::int32_t> relaunchedFrom() const override { return previous; }
    void waitForPreviousCopy(LaunchReason reason, std::function<void(LaunchReason)> continuation) override {
        calls.push_back("wait " + std::string(reason.rawValue()));
        if (!previous) return continuation(reason);
        waiting = true;
        resume = [this, reason, continuation] {
            waiting = false;
            continuation(reason);
        };
    }
    bool isWaiting() const override { return waiting; }
    void accessibilityChanged(bool trusted) override { calls.push_back(trusted ? "trust on" : "trust off"); }
    void appDidLaunch(bool showWelcome) override {
        calls.push_back(showWelcome ? "welcome app did launch (show)" : "welcome app did launch");
        welcomeShowing = showWelcome;
    }
    void restoreSettingsPlace() override { calls.push_back("restore settings place"); }
    bool welcomeIsShowing() const override { return welcomeShowing; }
    void showWelcomeWindow() override { ++welcomeWindows; }

    std::optional<std::int32_t> previous;
    bool waiting = false;
    bool welcomeShowing = false;
    int welcomeWindows = 0;
    std::function<void()> resume;
    Lines calls;
};

// The launch works on the shared objects: they get a home and a bus of their
// own before anything makes them. HOME is set only while these tests run, as
// other tests start this binary again as a helper with a HOME of their own.
struct LaunchHome {
    LaunchHome() {
        char pattern[] = "/tmp/mosaq-launch-XXXXXX";
        folder = mkdtemp(pattern);
        bus = new platform::DistributedNotificationCenter(folder + "/bus");
    }
    std::string folder;
    platform::DistributedNotificationCenter* bus;  // lives as long as the shared controller
};

LaunchHome& launchHome() {
    static LaunchHome* home = [] {
        auto* made = new LaunchHome;
        std::atexit([] { std::filesystem::remove_all(launchHome().folder); });
        return made;
    }();
    return *home;
}

class AppDelegateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        savedHome = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", launchHome().folder.c_str(), 1);
        platform::useDistributedNotificationCenter(launchHome().bus);
        MosaqController::shared().stop();
        world = &platform::Desktop::reset();
        world->setTrusted(true);
        world->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        ServiceCalls::clear();
        SettingsWindowOpener::shared().reset();
        delegate = std::make_shared<AppDelegate>();
        delegate->lifecycle = lifecycle;
        delegate->watchdogToolPath = PELLUCOR_DEFAULTS_TOOL;
        delegate->makeEngine = [this] { return engine; };
        delegate->installMenuBar = [this] {
            menuBarWatch = MosaqController::shared().state().subscribe(
                [this](const MosaqState& state) { menuBarStatus = state.statusText(); });
        };
    }
    void TearDown() override {
        MosaqController::shared().stop();
        platform::AppleEventManager::setCurrentEvent(std::nullopt);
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
    std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, AtLoginEverythingStartsInOrderAndNoWindowOpens) {
    world->forceLoginItemStatus(platform::LoginItemStatus::enabled);
    using platform::fourCharCode;
    platform::AppleEventManager::setCurrentEvent(platform::AppleEventDescriptor{
        fourCharCode("aevt"), fourCharCode("oapp"), {{fourCharCode("prdt"), fourCharCode("lgit")}}});
    delegate->applicationDidFinishLaunching();
    loop.advance(1);
    EXPECT_EQ(ServiceCalls::list(), (Lines{"launch reason login", "offer move Pellucor Mosaq", "updater start",
                                           "settings observe hide", "menu bar install"}));
    EXPECT_EQ(lifecycle->calls,
              (Lines{"wait login", "trust off", "welcome app did launch", "restore settings place", "trust on"}));
    EXPECT_TRUE(MosaqController::shared().isStarted());
    EXPECT_EQ(MosaqController::shared().enginePointer(), engine);
    EXPECT_TRUE(engine->isActive());
    EXPECT_EQ(menuBarStatus, "Shortcuts and snap areas on");
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);
    EXPECT_EQ(lifecycle->welcomeWindows, 0);
    // The relaunch service hears the trust on every refresh.
    MosaqController::shared().refresh();
    EXPECT_EQ(lifecycle->calls.back(), "trust on");
}

// The move offer and the updater come in through hooks, first of all and
// before the engine exists.
TEST_F(AppDelegateTest, MoveOfferAndUpdaterStartBeforeTheEngine) {
    std::vector<std::string> order;
    delegate->offerMove = [&](const std::string& name) { order.push_back("offer " + name); };
    delegate->startUpdater = [&] { order.push_back("updater"); };
    delegate->makeEngine = [&] {
        order.push_back("engine");
        return engine;
    };
    delegate->applicationDidFinishLaunching();
    loop.advance(1);
    EXPECT_EQ(order, (Lines{"offer Pellucor Mosaq", "updater", "engine"}));
}

TEST_F(AppDelegateTest, OpenedByTheUserShowsTheWelcomeThenLaterTheSettings) {
    delegate->applicationDidFinishLaunching();
    loop.advance(1);
    EXPECT_EQ(lifecycle->calls[2], "welcome app did launch (show)");
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);

    // Reopen brings the welcome forward while it shows; the answer is always false.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(lifecycle->welcomeWindows, 1);
    lifecycle->welcomeShowing = false;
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

TEST_F(AppDelegateTest, ARelaunchedCopyStartsOnlyOnceTheCopyBeforeHasQuit) {
    lifecycle->previous = 4242;
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(called("launch reason opened"));
    EXPECT_EQ(lifecycle->calls, (Lines{"wait relaunch"}));
    EXPECT_FALSE(MosaqController::shared().isStarted());

    // Nothing answers a reopen while waiting.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);

    lifecycle->resume();
    EXPECT_TRUE(MosaqController::shared().isStarted());
    loop.advance(1);
    // A relaunch opens no launch window of its own.
    EXPECT_EQ(lifecycle->calls[2], "welcome app did launch");
    EXPECT_EQ(SettingsWindowOpener::shared().timesShown(), 0);

    // Quitting stops the controller, which puts macOS's tiling back first.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(MosaqController::shared().isStarted());
    EXPECT_EQ(engine->log().back().substr(13), "stop");
}

}  // namespace
}  // namespace pellucor
