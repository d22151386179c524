/*
 * Starts each test from reset shared objects and lets it launch the application as often as it
 * likes. SetUp() clears what an earlier test left in the singletons and the defaults, then wires a
 * new delegate to the stub engine. launch() sets the arguments, replaces the relaunch and runs the
 * delegate's launch. Relaunch requests end in a recording launcher, so tests read launches and
 * lastActivates afterwards.
 */
#pragma once

// A launched application on the simulated desktop, in a home of its own,
// with the real relaunch and welcome behind the delegate and a stub engine;
// the relaunch starts no process unless a test asks it to.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/app_delegate.h"
#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_stub_engine.h"
#include "app/core/settings_window_opener.h"
#include "app/lifecycle/mosaq_lifecycle.h"
#include "app/lifecycle/mosaq_relaunch.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/mosaq_welcome_window_controller.h"
#include "kit/lifecycle/system_settings_guide.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {

// The temporary home and notification bus, made once and shared by the tests of the process.
struct LifecycleHome {
    LifecycleHome() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/mosaq-lifecycle-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("HOME", folder.c_str(), 1);
        bus = new platform::DistributedNotificationCenter(folder + "/bus");
    }
    std::string folder;
    platform::DistributedNotificationCenter* bus;  // lives as long as the shared controller

    static LifecycleHome& shared() {
        // Never deleted, so the exit handler can still read the folder's name when it removes the
        // folder.
        static LifecycleHome* home = [] {
            auto* made = new LifecycleHome;
            std::atexit([] { std::filesystem::remove_all(shared().folder); });
            return made;
        }();
        return *home;
    }
};

class LifecycleLaunch : public ::testing::Test {
  protected:
    // The order matters: HOME is redirected before the defaults are touched, and the controller is
    // stopped before the desktop under it is replaced.
    void SetUp() override {
        LifecycleHome::shared();
        platform::useDistributedNotificationCenter(LifecycleHome::shared().bus);
        MosaqController::shared().stop();
        world = &platform::Desktop::reset();
        world->setTrusted(true);
        world->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        auto& defaults = platform::UserDefaults::standard();
        // The defaults outlive a single test, so a marker stored by one would otherwise steer the
        // next one's launch.
        for (std::string_view key :
             {MosaqRelaunch::forAccessKey, MosaqRelaunch::welcomeStepKey, MosaqRelaunch::settingsKey,
              LaunchReason::relaunchMarkKey, std::string_view(MosaqWelcome::loginItemSetUpKey)})
            defaults.remove(key);
        SettingsWindowOpener::shared().reset();
        SystemSettingsGuide::shared().hide();
        MosaqWelcomeWindowController::shared().reset();
        platform::UserDefaults::setLaunchArguments(0, nullptr);
        MosaqRelaunch::resetShared();
        MosaqWelcome::resetShared();
        // Needed after each resetShared() of the relaunch, as the launcher is set on the shared
        // instance.
        useLauncher();
        // Hands out the fixture's own engine, which is how engineLines() can read its log.
        delegate->makeEngine = [this] { return engine; };
        delegate->lifecycle = std::make_shared<MosaqLifecycle>();
    }
    void TearDown() override {
        MosaqController::shared().stop();
        // The launcher captures this fixture, so the relaunch holding it is replaced before the
        // fixture goes away.
        MosaqRelaunch::resetShared();
        MosaqWelcome::resetShared();
    }

    // The launch with the given launch arguments ("-key", "value", ...).
    void launch(std::vector<const char*> arguments = {}) {
        // Launch arguments start with the program's name, as argv does.
        arguments.insert(arguments.begin(), "mosaq");
        platform::UserDefaults::setLaunchArguments(static_cast<int>(arguments.size()), arguments.data());
        MosaqRelaunch::resetShared();
        useLauncher();
        // The shared controller's first report is of the trust it read last.
        MosaqController::shared().system().recheck();
        delegate->applicationDidFinishLaunching();
    }
    void useLauncher() {
        MosaqRelaunch::shared().setLauncher([this](const std::vector<std::string>& arguments,
                                                   bool activates) -> platform::Result<std::int32_t, std::string> {
            // Recorded before the error check, so a failed attempt counts as a launch too.
            launches.push_back(arguments);
            lastActivates = activates;
            if (launchError) return platform::Failure<std::string>{*launchError};
            return 777;
        });
    }

    bool logged(std::string_view text) const {
        const auto& events = MosaqRelaunch::shared().events();
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int engineLines(std::string_view text) const {
        return static_cast<int>(std::count_if(engine->log().begin(), engine->log().end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // Declared first and so destroyed last, after the engine and the delegate.
    platform::VirtualMainLoop loop;
    platform::Desktop* world = nullptr;
    std::shared_ptr<MosaqStubEngine> engine = std::make_shared<MosaqStubEngine>();
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
    std::vector<std::vector<std::string>> launches;
    bool lastActivates = false;
    // When set, launches fail with this text; otherwise they succeed with a fixed number.
    std::optional<std::string> launchError;
};

}  // namespace pellucor
