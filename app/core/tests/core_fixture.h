/*
 * SetUp builds the parts in the order they depend on each other, but leaves the controller stopped
 * so a test can change preferences or the desktop first. The test then calls start(), acts, and
 * reads the engine's log through log() or count(), using waitFor() where a distributed
 * notification must arrive. TearDown stops the controller before taking away what it uses.
 */
#pragma once

// A controller on the simulated desktop with a virtual main loop, a private
// notification bus, preferences and macOS tiling in a temporary folder, and
// the stub engine's log to read.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/mosaq_controller.h"
#include "app/core/mosaq_mac_tiling.h"
#include "app/core/mosaq_stub_engine.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/virtual_main_loop.h"
#include "preferences_fixture.h"

namespace pellucor::testing {

class CoreTest : public PreferencesTest {
  protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        // A fixed starting date makes times in the log the same on every run.
        loop = std::make_unique<platform::VirtualMainLoop>(platform::Date(800000000));
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder + "/bus");
        platform::useDistributedNotificationCenter(bus.get());
        desktop->connectDisplay(platform::DisplayConfig(1, "Built-in", {0, 0, 1512, 982}, {0, 0, 1512, 950}, true));
        // Stands directly right of the first display, from x = 1512 to 4072, with its visible
        // height 25 less than its full height.
        desktop->connectDisplay(platform::DisplayConfig(2, "Studio", {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415}));
        desktop->setTrusted(true);
        mail = desktop->launchApplication("com.example.mail", "Mail");
        notes = desktop->launchApplication("com.example.notes", "Notes");
        desktop->activate(mail->processIdentifier());
        // Delivers the events of the set-up now, before a controller exists to react to them.
        loop->drain();

        preferences = make();
        auto store = std::make_shared<PreferencesMacTilingStore>("com.apple.WindowManager", storage);
        macTiling = std::make_unique<MosaqMacTiling>(store, defaults(), ::getpid());
        // Takes plain pointers to the preferences, tiling and bus, which the fixture owns and must
        // keep alive for as long as the controller.
        controller = MosaqController::make({preferences.get(), macTiling.get(), bus.get(),
                                            &platform::NotificationCenter::workspaceCenter(),
                                            &platform::NotificationCenter::defaultCenter(), storage});
        engine = std::make_shared<MosaqStubEngine>();
    }
    void TearDown() override {
        // The controller may still be null if SetUp stopped early.
        if (controller) controller->stop();
        controller.reset();
        // The shared pointer to the bus is cleared before the bus itself is destroyed, so it never
        // dangles.
        platform::useDistributedNotificationCenter(nullptr);
        bus.reset();
        loop.reset();
        PreferencesTest::TearDown();
    }

    void start() {
        controller->start(engine);
        loop->drain();
    }
    // The engine's log without times, from line `from` on.
    std::vector<std::string> log(std::size_t from = 0) const {
        std::vector<std::string> lines;
        // Cuts each line after its first space. A line with no space stays whole, since npos + 1
        // wraps to 0.
        for (std::size_t i = from; i < engine->log().size(); ++i)
            lines.push_back(engine->log()[i].substr(engine->log()[i].find(' ') + 1));
        return lines;
    }
    std::size_t count(const std::string& line) const {
        // Held in a variable because log() returns a new vector each time, and both iterators must
        // come from the same one. Only whole lines count as equal.
        auto lines = log();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Distributed posts come back through the bus's socket: runs the main
    // loop until `done` holds (virtual time stands still).
    bool waitFor(const std::function<bool()>& done) {
        // Gives up after 3 seconds of real time and returns false; the drain then runs whatever
        // the arrival queued, so a test sees the finished effect.
        bool ok = loop->runUntil(done, std::chrono::milliseconds(3000));
        loop->drain();
        return ok;
    }

    std::unique_ptr<platform::VirtualMainLoop> loop;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
    std::unique_ptr<MosaqPreferences> preferences;
    std::unique_ptr<MosaqMacTiling> macTiling;
    std::shared_ptr<MosaqController> controller;
    std::shared_ptr<MosaqStubEngine> engine;
    platform::RunningApplicationPtr mail, notes;
};

}  // namespace pellucor::testing
