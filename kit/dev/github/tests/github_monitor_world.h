#pragma once

// What the GitHub monitors' tests share: a fresh simulated desktop on the
// virtual clock, the kit's activity, and a reading handed to the monitor's
// reader from the test thread.

#include <atomic>
#include <memory>
#include <mutex>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {

template <typename Reading>
struct GitHubMonitorWorld {
    GitHubMonitorWorld()
        : activity(PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *test.bus)) {}

    void give(Reading reading) {
        std::lock_guard guard(lock);
        next = std::move(reading);
    }
    Reading take() {
        ++reads;
        std::lock_guard guard(lock);
        return next;
    }
    // Runs what the background reads hand back until `done` holds.
    template <typename Done>
    bool settle(Done done) {
        return test.loop.runUntil(done, std::chrono::seconds(20));
    }

    ActivityTestWorld test;
    std::shared_ptr<PellucorActivity> activity;
    std::mutex lock;
    Reading next;
    std::atomic<int> reads = 0;
};

}  // namespace pellucor::kit
