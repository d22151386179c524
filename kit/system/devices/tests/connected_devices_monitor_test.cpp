/*
 * Drives a ConnectedDevicesMonitor with a test clock and counts how often it calls the reader it
 * was given. A test marks the monitor wanted, causes an event (a posted notice, an audio or
 * registry change, a pause or a demo list), moves the clock and compares the count with the one
 * before. The reader runs off the test's thread, so the count and the list it returns are shared
 * under one mutex. Two kinds of time are therefore in play: the clock moves only when a test
 * advances it, while runUntil gives work on other threads real milliseconds to come back.
 */
#include "kit/system/devices/connected_devices_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "kit/dev/activity/tests/activity_test_world.h"

namespace pellucor::kit {
namespace {

using Kind = ConnectedDeviceKind;

// Members are built in the order they are declared, and the monitor takes references to several of
// them. The monitor comes last, so everything its reader touches exists before it and outlives it.
class ConnectedDevicesMonitorTest : public ::testing::Test {
  protected:
    ConnectedDevicesMonitorTest()
        : activity(PellucorActivity::make(workspace, *world.bus)),
          monitor(ConnectedDevicesMonitor::make(
              [this] {
                  // The count goes up under the same lock that hands out the list, so a test
                  // holding the mutex stops a read before it is counted.
                  std::lock_guard lock(mutex);
                  ++reads;
                  return list;
              },
              audio, *activity, notify, registry)) {}
    ~ConnectedDevicesMonitorTest() override {
        // The destructor's body runs while the members are still alive, so the loop can still be
        // advanced after the monitor is let go.
        monitor.reset();
        world.loop.advance(AudioPropertyWatch::contextGrace + 1);  // the watch's context goes
    }

    int readCount() {
        std::lock_guard lock(mutex);
        return reads;
    }
    void setList(std::vector<ConnectedDevice> devices) {
        std::lock_guard lock(mutex);
        list = std::move(devices);
    }
    // Lets reads under way come back.
    void settle(int expected) {
        // The count rises inside the reader, before its result has been published. The further 20
        // ms let that result reach the loop. Nothing is asserted here, so a read that never comes
        // shows up only in the caller's next check.
        world.loop.runUntil([&] { return readCount() >= expected; });
        world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(20));
    }
    // Advances time in small steps, letting each read come back at its time.
    void advance(double seconds) {
        // The 1e-9 absorbs rounding in the repeated sum of 0.05. For 0.3 the loop should take six
        // steps; a sum that lands a hair under 0.3 would otherwise add a seventh and move the
        // clock to 0.35.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.05) {
            world.loop.advance(0.05);
            world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(2));
        }
    }

    ActivityTestWorld world;
    platform::NotificationCenter workspace;
    platform::SystemNotify notify;
    platform::AudioHardware audio;
    platform::DeviceRegistry registry;
    std::shared_ptr<PellucorActivity> activity;
    std::mutex mutex;
    int reads = 0;
    // Two ids, so the first read always finds two newcomers, and tests expect a size of 2 whenever
    // a real read was published.
    std::vector<ConnectedDevice> list = {{"A", "Mouse", Kind::mouse, {}}, {"B", "Pad", Kind::trackpad, {}}};
    std::shared_ptr<ConnectedDevicesMonitor> monitor;
};

TEST_F(ConnectedDevicesMonitorTest, WantedKeysStartAndStop) {
    monitor->setWanted(true, "a");
    monitor->setWanted(true, "b");
    EXPECT_TRUE(monitor->isRunning());
    settle(1);
    EXPECT_TRUE(monitor->hasRead.value());
    // One key is still held, so the monitor must keep running; only dropping the last one stops
    // it.
    monitor->setWanted(false, "a");
    EXPECT_TRUE(monitor->isRunning());
    monitor->setWanted(false, "b");
    EXPECT_FALSE(monitor->isRunning());
    // Stopping keeps the last published list.
    EXPECT_EQ(monitor->devices.value().size(), 2u);
}

TEST_F(ConnectedDevicesMonitorTest, BurstGivesOneReadAndNewcomersAFollowUp) {
    monitor->setWanted(true, "view");
    advance(0.05);
    settle(1);
    EXPECT_EQ(readCount(), 1);  // the read at start; its two newcomers ask for a follow-up
    notify.post("com.apple.system.accpowersources.source");
    world.loop.drain();
    advance(0.05);
    notify.post("com.apple.system.accpowersources.attach");
    world.loop.drain();
    advance(0.05);
    notify.post("com.apple.system.accpowersources.source");
    world.loop.drain();
    // This brings the clock to 0.20 s after the first notice, still short of the 0.25 s delay.
    advance(0.1);
    EXPECT_EQ(readCount(), 1);
    // Now 0.30 s after the first notice but only 0.20 s after the third. A delay restarted by each
    // notice would end at 0.35 s, so a second read here shows that the first notice alone sets the
    // time.
    advance(0.1);
    settle(2);
    EXPECT_EQ(readCount(), 2);  // one read, 0.25 s after the first event
    // The follow-up: 2 s after the first publication, then 0.25 s.
    advance(2.0);
    settle(3);
    EXPECT_EQ(readCount(), 3);
    // The same ids bring no newcomer, so nothing more.
    advance(5);
    EXPECT_EQ(readCount(), 3);
}

TEST_F(ConnectedDevicesMonitorTest, PausesSkipReadsAndWakeReads) {
    monitor->setWanted(true, "view");
    settle(1);
    advance(3);  // the newcomers' follow-up
    int before = readCount();
    activity->pause(PellucorActivity::Pause::locked);
    notify.post("com.apple.system.accpowersources.source");
    world.loop.drain();
    // One and a half intervals take the clock past a safety read as well, so both the notice and
    // the timer must have been skipped during the pause.
    advance(ConnectedDevicesMonitor::safetyInterval * 1.5);
    EXPECT_EQ(readCount(), before);
    activity->resume(PellucorActivity::Pause::locked);
    // Resuming does not read at once: nothing has come at 0.2 s, and exactly one read has come by
    // 0.3 s, however much was skipped meanwhile.
    advance(0.2);
    EXPECT_EQ(readCount(), before);
    advance(0.1);
    settle(before + 1);
    EXPECT_EQ(readCount(), before + 1);
}

TEST_F(ConnectedDevicesMonitorTest, AudioChangesAndDemo) {
    monitor->setWanted(true, "view");
    settle(1);
    advance(3);
    int before = readCount();
    audio.add(platform::AudioHardware::transportBluetooth, "Buds", "A4-C3-F0-12-34-56");
    // Real time, not clock time: the change must reach the loop before the clock moves, or the
    // delay would start too late for the 0.3 s below.
    world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
    advance(0.3);
    settle(before + 1);
    EXPECT_EQ(readCount(), before + 1);

    std::vector<ConnectedDevice> demo = {{"D", "Demo Buds", Kind::earbuds, {}}};
    monitor->setDemo(demo);
    // The key "view" is still wanted; the demo list alone stops the reads.
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->devices.value(), demo);
    // Ending the demo clears both the list and the has-read mark, so no demo device passes for a
    // real one, and starts again because the key is still held.
    monitor->setDemo(std::nullopt);
    EXPECT_TRUE(monitor->devices.value().empty());
    EXPECT_FALSE(monitor->hasRead.value());
    EXPECT_TRUE(monitor->isRunning());
    advance(0.05);
    settle(before + 2);
    EXPECT_EQ(monitor->devices.value().size(), 2u);
}

TEST_F(ConnectedDevicesMonitorTest, RegistryArrivalsAndDeparturesRead) {
    monitor->setWanted(true, "view");
    settle(1);
    advance(3);
    EXPECT_EQ(registry.openHandles(), 5u);  // the port and its four iterators
    int before = readCount();
    for (const char* className : {"AppleDeviceManagementHIDEventService", "IOHIDDevice"}) {
        auto entry = registry.add(className, {{"Product", platform::PropertyValue("Pad")}});
        world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
        advance(0.3);
        // Each class gives two reads, one for the arrival and one for the departure, so the
        // expected count grows by four over the loop.
        settle(++before);
        EXPECT_EQ(readCount(), before) << className;
        registry.remove(entry);
        world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
        advance(0.3);
        settle(++before);
        EXPECT_EQ(readCount(), before) << className;
    }
    // Stopping releases every handle on the queue; later changes read nothing.
    monitor->setWanted(false, "view");
    // The handles are released some time after setWanted returns, so this polls in turns of 10 ms,
    // 500 at most, and ends early once none is open.
    for (int tries = 0; tries < 500 && registry.openHandles() > 0; ++tries)
        world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(10));
    EXPECT_EQ(registry.openHandles(), 0u);
    registry.add("IOHIDDevice", {});
    world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
    // A whole safety interval also shows that the timer stopped with the monitor.
    world.loop.advance(ConnectedDevicesMonitor::safetyInterval);
    world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(readCount(), before);
}

TEST_F(ConnectedDevicesMonitorTest, RefusedWatchesLeaveTheNoticesAndTheTimer) {
    // Both refusals are set before the monitor starts, so its watches fail from the outset.
    audio.setFailing(true);
    registry.setNotificationsFail(true);
    monitor->setWanted(true, "view");
    settle(1);
    advance(3);
    int before = readCount();
    audio.add(platform::AudioHardware::transportBluetooth, "Buds", "A4-C3-F0-12-34-56");
    registry.add("IOHIDDevice", {});
    world.loop.runUntil([&] { return false; }, std::chrono::milliseconds(50));
    // Four times the 0.25 s delay, so a read caused by either change would have shown by now.
    advance(1);
    EXPECT_EQ(readCount(), before);
    notify.post("com.apple.system.accpowersources.attach");
    world.loop.drain();
    advance(0.3);
    settle(before + 1);
    EXPECT_EQ(readCount(), before + 1);
    world.loop.advance(ConnectedDevicesMonitor::safetyInterval);
    settle(before + 2);
    EXPECT_EQ(readCount(), before + 2);
}

TEST_F(ConnectedDevicesMonitorTest, ReadUnderWayWhenADemoArrivesIsDropped) {
    std::vector<ConnectedDevice> demo = {{"D", "Demo Buds", Kind::earbuds, {}}};
    // Holding the mutex blocks the reader at its first line, which keeps the read under way while
    // the demo list is set.
    std::unique_lock holdTheRead(mutex);
    monitor->setWanted(true, "view");
    world.loop.drain();  // the read at start is on the queue, waiting
    monitor->setDemo(demo);
    // The lock must go before settle, which takes the same mutex on this thread through readCount.
    holdTheRead.unlock();
    settle(1);
    // The late read returned devices A and B; publishing them would have replaced the demo list.
    EXPECT_EQ(monitor->devices.value(), demo);
    // A notice or a follow-up after the stop reads nothing.
    notify.post("com.apple.system.accpowersources.source");
    world.loop.drain();
    advance(3);
    EXPECT_EQ(readCount(), 1);
}

}  // namespace
}  // namespace pellucor::kit
