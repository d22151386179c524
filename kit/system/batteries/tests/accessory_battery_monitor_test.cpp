/*
 * Drives the battery monitor with a simulated event loop, posted notices and a fake read, and
 * checks when it reads and what it publishes. A test states a demand, then posts a notice,
 * advances the loop's clock or asks for a refresh, and counts the reads that started. FakeRead can
 * hold a read open, which lets a test change the demand while a result is still outstanding.
 * Results arrive through the loop, so a test runs the loop before it looks at them.
 */
#include "kit/system/batteries/accessory_battery_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {
namespace {

using Part = AccessoryBattery::Part;

std::vector<AccessoryBattery> list(std::int64_t percent) {
    return {AccessoryBattery("id", "Mouse", AccessoryBatteryKind::mouse, {Part(Part::Role::main, percent, false)})};
}

// A read that the test lets through one at a time when `held`.
struct FakeRead {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int released = 0;
    bool held = false;
    std::int64_t percent = 50;

    // Each call takes a number from `started`; when held, call n waits until `released` reaches n.
    // Releases are counted, so one made before the read starts is not lost. The wait gives up the
    // mutex, so startedCount() can be used meanwhile, and `percent` is read only after the wait.
    AccessoryBatteryMonitor::Read function() {
        return [this] {
            std::unique_lock lock(mutex);
            int mine = ++started;
            changed.notify_all();
            changed.wait(lock, [&] { return !held || released >= mine; });
            return list(percent);
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
    int startedCount() {
        std::lock_guard lock(mutex);
        return started;
    }
};

class AccessoryBatteryMonitorTest : public ::testing::Test {
  protected:
    AccessoryBatteryMonitorTest()
        : activity(PellucorActivity::make(workspace, *world.bus)),
          monitor(AccessoryBatteryMonitor::make(read.function(), *activity, notify)) {}
    ~AccessoryBatteryMonitorTest() override {
        read.held = false;
        read.release();
    }

    void settle() {
        world.loop.runUntil([&] { return !monitor->isReading(); });
    }

    ActivityTestWorld world;
    platform::NotificationCenter workspace;
    platform::SystemNotify notify;
    std::shared_ptr<PellucorActivity> activity;
    // Declared before the monitor because function() captures this object's address: members are
    // destroyed in reverse order, so the monitor's pointer is dropped first.
    FakeRead read;
    std::shared_ptr<AccessoryBatteryMonitor> monitor;
};

TEST_F(AccessoryBatteryMonitorTest, DemandsStartAndStop) {
    monitor->setDemand("a", true);
    monitor->setDemand("b", true);
    EXPECT_EQ(monitor->notificationCount(), 2u);
    settle();
    EXPECT_TRUE(monitor->hasRead.value());
    EXPECT_EQ(monitor->devices.value(), list(50));
    monitor->setDemand("a", false);
    EXPECT_TRUE(monitor->isRunning.value());
    monitor->setDemand("b", false);
    EXPECT_FALSE(monitor->isRunning.value());
    EXPECT_EQ(monitor->notificationCount(), 0u);
    EXPECT_EQ(monitor->devices.value(), list(50));  // the last list stays
    // Neither notices nor the timer read any more.
    notify.post("com.apple.system.accpowersources.source");
    world.loop.advance(AccessoryBatteryMonitor::backstopInterval * 3);
    // Still 1: the two demands shared a single read.
    EXPECT_EQ(read.startedCount(), 1);
}

TEST_F(AccessoryBatteryMonitorTest, SameListIsNotPublishedAgain) {
    int published = 0;
    auto subscription = monitor->devices.subscribe([&](const auto&) { ++published; });
    monitor->setDemand("view", true);
    settle();
    // `percent` is still 50, so this read returns an equal list.
    monitor->refresh();
    settle();
    EXPECT_EQ(read.startedCount(), 2);
    EXPECT_EQ(published, 2);  // the first delivery and the first read
}

TEST_F(AccessoryBatteryMonitorTest, OneReadInFlightAndOneMore) {
    read.held = true;
    monitor->setDemand("view", true);
    world.loop.runUntil([&] { return read.startedCount() == 1; });
    // Two notices during a held read must come out as one follow-up, not two, and it may start
    // only after the first read returns.
    notify.post("com.apple.system.accpowersources.source");
    notify.post("com.apple.system.accpowersources.attach");
    world.loop.drain();
    EXPECT_EQ(read.startedCount(), 1);
    read.release();
    world.loop.runUntil([&] { return read.startedCount() == 2; });
    read.release();
    settle();
    // A surplus third read would show itself here.
    world.loop.drain();
    EXPECT_EQ(read.startedCount(), 2);
}

TEST_F(AccessoryBatteryMonitorTest, ReadFromAnEarlierRunIsDropped) {
    read.held = true;
    monitor->setDemand("view", true);
    world.loop.runUntil([&] { return read.startedCount() == 1; });
    monitor->setDemand("view", false);
    // The held read picks this up too, so both reads return 20 and the list could not tell them
    // apart; `hasRead` staying false is what shows that the first was dropped.
    read.percent = 20;
    monitor->setDemand("view", true);  // a second read waits behind the first on the queue
    // Taken after the restart, so the later check shows that dropping the old result and accepting
    // the new one leave the generation alone.
    auto generation = monitor->generation();
    read.release();
    world.loop.runUntil([&] { return read.startedCount() == 2; });
    world.loop.drain();
    EXPECT_FALSE(monitor->hasRead.value());  // the first read came back to a later run
    read.release();
    settle();
    EXPECT_EQ(monitor->generation(), generation);
    EXPECT_EQ(monitor->devices.value(), list(20));
}

TEST_F(AccessoryBatteryMonitorTest, Demo) {
    monitor->setDemo(list(7));
    EXPECT_EQ(monitor->devices.value(), list(7));
    EXPECT_TRUE(monitor->hasRead.value());
    monitor->setDemand("view", true);
    notify.post("com.apple.system.accpowersources.source");
    world.loop.drain();
    EXPECT_EQ(read.startedCount(), 0);
    // Ending the demo empties the list and clears `hasRead`; as the demand is still on, a real
    // read follows.
    monitor->setDemo(std::nullopt);
    EXPECT_TRUE(monitor->devices.value().empty());
    EXPECT_FALSE(monitor->hasRead.value());
    settle();
    EXPECT_EQ(monitor->devices.value(), list(50));
}

TEST_F(AccessoryBatteryMonitorTest, TimerPausesWhileLockedButNoticesStillRead) {
    monitor->setDemand("view", true);
    settle();
    // 1.25 intervals reach the first tick but not a second, which makes the expected count exactly
    // 2.
    world.loop.advance(AccessoryBatteryMonitor::backstopInterval * 1.25);
    settle();
    EXPECT_EQ(read.startedCount(), 2);
    activity->pause(PellucorActivity::Pause::locked);
    world.loop.advance(AccessoryBatteryMonitor::backstopInterval * 3);
    EXPECT_EQ(read.startedCount(), 2);
    notify.post("com.apple.system.accpowersources.attach");
    world.loop.drain();
    settle();
    EXPECT_EQ(read.startedCount(), 3);
}

TEST_F(AccessoryBatteryMonitorTest, RefusedNoticesLeaveTheTimer) {
    // Set before the demand, since that is when the monitor registers for notices.
    notify.setRefusing(true);
    monitor->setDemand("view", true);
    EXPECT_EQ(monitor->notificationCount(), 0u);
    settle();
    world.loop.advance(AccessoryBatteryMonitor::backstopInterval * 1.25);
    settle();
    EXPECT_EQ(read.startedCount(), 2);
}

}  // namespace
}  // namespace pellucor::kit
