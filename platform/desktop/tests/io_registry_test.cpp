/*
 * Checks the counted objects, user client connections and arrival and departure watches that
 * IORegistry offers over a DeviceRegistry. The tests put entries in through the DeviceRegistry and
 * look them up through IORegistry, which hands out objects the caller has to release. Each test
 * brings outstanding() back to zero, so an object left over on a path shows as a failure. Watch
 * callbacks arrive on a serial queue, which the last test settles before it compares what was
 * seen.
 */
#include "platform/desktop/io_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellucor::platform {
namespace {

TEST(IORegistryTest, HandlesAreCountedUntilReleased) {
    DeviceRegistry entries;
    IORegistry registry(entries);
    const auto parent = entries.add("IOPCIDevice", {{"name", "bridge"}});
    const auto child = entries.add("IOBlockStorageDriver", {{"Statistics", PropertyDictionary{}}}, parent);
    entries.add("IOBlockStorageDriver", {});

    auto drivers = registry.matchingServices("IOBlockStorageDriver");
    ASSERT_TRUE(drivers);
    ASSERT_EQ(drivers->size(), 2u);
    EXPECT_EQ(registry.entryID(drivers->front()), child);
    EXPECT_TRUE(registry.property(drivers->front(), "Statistics"));
    EXPECT_EQ(registry.property(drivers->front(), "Missing"), std::nullopt);
    const auto up = registry.parent(drivers->front());
    EXPECT_EQ(registry.property(up, "name"), PropertyValue("bridge"));
    EXPECT_EQ(registry.parent(up), 0u);
    // Two drivers and one parent are held; asking for the parent of the top entry gave 0 and added
    // nothing.
    EXPECT_EQ(registry.outstanding(), 3u);

    // The count of up goes 1, 2, 1, so it still answers after the first release and is unknown
    // after the second.
    registry.retain(up);
    registry.release(up);
    EXPECT_EQ(registry.entryID(up), parent);
    registry.release(up);
    EXPECT_EQ(registry.entryID(up), std::nullopt);
    for (const auto object : *drivers)
        registry.release(object);
    EXPECT_EQ(registry.outstanding(), 0u);

    EXPECT_EQ(registry.matchingService("AppleSMC"), 0u);
    entries.setMatchingFails(true);
    EXPECT_EQ(registry.matchingServices("IOBlockStorageDriver"), std::nullopt);
}

TEST(IORegistryTest, UserClientsAnswerOnlyWhileOpen) {
    DeviceRegistry entries;
    IORegistry registry(entries);
    const auto entry = entries.add("Echo", {});
    registry.setUserClient(
        entry, [](std::uint32_t selector, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
            if (selector != 2) return IORegistry::error;
            output.assign(input.begin(), input.end());
            return IORegistry::success;
        });
    const auto service = registry.matchingService("Echo");
    // The handler above is not given this second argument, so open itself turns 1 down. With 0 it
    // yields a connection, which goes on working after the service is released.
    EXPECT_EQ(registry.open(service, 1), 0u);
    const auto connection = registry.open(service, 0);
    registry.release(service);
    ASSERT_NE(connection, 0u);

    const std::uint8_t input[3] = {1, 2, 3};
    std::uint8_t output[8] = {};
    // Goes in as the room in output, 8, and comes back as the number of bytes written, 3.
    std::size_t size = sizeof output;
    EXPECT_EQ(registry.callStructMethod(connection, 2, input, output, size), IORegistry::success);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(output[2], 3);
    EXPECT_EQ(registry.callStructMethod(connection, 7, input, output, size), IORegistry::error);
    registry.close(connection);
    EXPECT_EQ(registry.callStructMethod(connection, 2, input, output, size), IORegistry::error);
    EXPECT_EQ(registry.outstanding(), 0u);
}

}  // namespace
}  // namespace pellucor::platform

namespace pellucor::platform {
namespace {

TEST(IORegistryTest, MatchingNotificationsFollowArrivalsAndDepartures) {
    DeviceRegistry entries;
    IORegistry registry(entries);
    SerialQueue queue("io-registry-test");
    const auto before = entries.add("IOHIDDevice", {{"Product", "Keyboard"}});

    std::mutex lock;
    std::vector<std::string> seen;
    const auto note = [&](const char* kind) {
        // kind is copied because note's parameter is gone by the time the callback runs. The
        // callback owns the objects it is given and must release them, or outstanding() stays
        // above zero.
        return [&, kind](std::vector<IORegistry::Object> objects) {
            std::lock_guard guard(lock);
            for (const auto object : objects) {
                seen.push_back(std::string(kind) + " " + std::to_string(registry.entryID(object).value_or(0)));
                registry.release(object);
            }
        };
    };
    auto arrivals =
        registry.addMatchingNotification("IOHIDDevice", IORegistry::Notification::firstMatch, queue, note("arrived"));
    auto departures =
        registry.addMatchingNotification("IOHIDDevice", IORegistry::Notification::terminate, queue, note("left"));
    // The entry present before the watch comes back in existing, for the caller to release, and
    // not through the callback: seen has no arrived line for it.
    ASSERT_EQ(arrivals.existing.size(), 1u);
    EXPECT_EQ(registry.entryID(arrivals.existing[0]), before);
    registry.release(arrivals.existing[0]);
    EXPECT_TRUE(departures.existing.empty());

    const auto mouse = entries.add("IOHIDDevice", {{"Product", "Mouse"}});
    entries.add("IOBlockStorageDriver", {});
    entries.remove(before);
    const auto settle = [&] {
        // Waits for a marker behind the queued callbacks. done lives in this frame, so the
        // function must not return before the marker has set it.
        std::atomic<bool> done = false;
        queue.async([&] { done = true; });
        while (!done)
            std::this_thread::yield();
    };
    settle();
    // After the end of the watch nothing more comes, even what was on its
    // way: the queue is held while the entry comes and the watch ends.
    std::atomic<bool> held = true;
    queue.async([&] {
        while (held)
            std::this_thread::yield();
    });
    entries.add("IOHIDDevice", {});
    arrivals.subscription.cancel();
    departures.subscription.cancel();
    held = false;
    // Both watches have ended, so this removal must not add a left line.
    entries.remove(mouse);
    settle();
    std::lock_guard guard(lock);
    EXPECT_EQ(seen, (std::vector<std::string>{"arrived " + std::to_string(mouse), "left " + std::to_string(before)}));
    // Also covers the arrival held back on the queue: cancelling must not leave its object
    // counted.
    EXPECT_EQ(registry.outstanding(), 0u);
}

}  // namespace
}  // namespace pellucor::platform
