/*
 * Checks how DeviceRegistry reports arriving and departing entries through matching iterators and
 * callbacks on a serial queue. The recorder callback notes the iterator that called, and drain
 * reads that iterator to its end, which also arms it for the next callback. The tests change the
 * registry, call flush so that queued callbacks have run, and then compare heard and drain;
 * without the flush they would race with the queue.
 */
#include "platform/desktop/device_registry.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace pellucor::platform {
namespace {

using RegistryNotification = DeviceRegistry::Notification;

class DeviceRegistryNotificationTest : public ::testing::Test {
  protected:
    // Waits until everything handed to the queue so far has run.
    void flush() {
        // The marker runs behind the blocks queued before it, so its future is ready once they are
        // done. Calling this from the queue itself would wait for ever.
        std::promise<void> done;
        queue.async([&] { done.set_value(); });
        done.get_future().wait();
    }
    std::vector<DeviceRegistry::IteratorID> heard() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    DeviceRegistry::MatchingCallback recorder() {
        // Runs on the queue, hence the lock. It leaves the iterator undrained, so no further
        // callback comes until the test drains it.
        return [this](DeviceRegistry::IteratorID iterator) {
            std::lock_guard lock(mutex);
            calls.push_back(iterator);
        };
    }
    std::vector<DeviceRegistry::EntryID> drain(DeviceRegistry::IteratorID iterator) {
        std::vector<DeviceRegistry::EntryID> entries;
        while (auto entry = registry.next(iterator))
            entries.push_back(*entry);
        return entries;
    }

    DeviceRegistry registry;
    SerialQueue queue{"test.registry"};
    std::mutex mutex;
    std::vector<DeviceRegistry::IteratorID> calls;
};

TEST_F(DeviceRegistryNotificationTest, ArrivalsAndDeparturesCallBackOnceArmed) {
    auto present = registry.add("IOHIDDevice", {});
    registry.add("IOUSBDevice", {});
    auto port = registry.createNotificationPort();
    ASSERT_TRUE(port);
    registry.setDispatchQueue(*port, queue);
    auto arrivals =
        registry.addMatchingNotification(*port, RegistryNotification::firstMatch, "IOHIDDevice", recorder());
    auto departures =
        registry.addMatchingNotification(*port, RegistryNotification::terminate, "IOHIDDevice", recorder());
    ASSERT_TRUE(arrivals && departures);

    // Not yet drained: an arrival waits in the iterator without a callback.
    auto early = registry.add("IOHIDDevice", {});
    flush();
    EXPECT_TRUE(heard().empty());
    // The iterator starts with the entry that was there before registration, then gives the early
    // one; the IOUSBDevice does not match.
    EXPECT_EQ(drain(*arrivals), (std::vector{present, early}));
    // Draining an empty iterator still matters: it arms the departures for the removal below.
    EXPECT_TRUE(drain(*departures).empty());

    // Armed: a burst gives one callback until drained again.
    auto mouse = registry.add("IOHIDDevice", {});
    auto keyboard = registry.add("IOHIDDevice", {});
    registry.add("IOUSBDevice", {});
    flush();
    EXPECT_EQ(heard(), (std::vector{*arrivals}));
    EXPECT_EQ(drain(*arrivals), (std::vector{mouse, keyboard}));

    registry.remove(mouse);
    registry.remove(mouse);  // already gone: nothing
    flush();
    EXPECT_EQ(heard(), (std::vector{*departures}));
    EXPECT_EQ(drain(*departures), (std::vector{mouse}));

    registry.clear();
    flush();
    EXPECT_EQ(heard(), (std::vector{*departures}));
    // Four IOHIDDevice entries were added and mouse is already gone, so clearing reports 4 - 1 =
    // 3, again with a single callback.
    EXPECT_EQ(drain(*departures).size(), 3u);
}

TEST_F(DeviceRegistryNotificationTest, ReleasedHandlesHearNothingAndFailuresGiveNone) {
    auto port = registry.createNotificationPort();
    ASSERT_TRUE(port);
    registry.setDispatchQueue(*port, queue);
    auto arrivals =
        registry.addMatchingNotification(*port, RegistryNotification::firstMatch, "IOHIDDevice", recorder());
    ASSERT_TRUE(arrivals);
    drain(*arrivals);
    // The port and the iterator count as one handle each. Destroying the port ends the callbacks
    // but leaves the iterator to be released on its own.
    EXPECT_EQ(registry.openHandles(), 2u);
    registry.destroyNotificationPort(*port);
    registry.add("IOHIDDevice", {});
    flush();
    EXPECT_TRUE(heard().empty());
    registry.release(*arrivals);
    EXPECT_EQ(registry.openHandles(), 0u);
    EXPECT_FALSE(registry.next(*arrivals));
    EXPECT_FALSE(registry.addMatchingNotification(*port, RegistryNotification::firstMatch, "IOHIDDevice", recorder()));

    registry.setNotificationsFail(true);
    EXPECT_FALSE(registry.createNotificationPort());
}

}  // namespace
}  // namespace pellucor::platform
