/*
 * Checks how a disk's byte counts become clamped figures, a used fraction, a fullness level and
 * size text, and how a monitor keeps such a figure fresh. The figure tests work on plain values,
 * apart from one read of the real disk and one of a made-up root folder. The monitor tests share a
 * fixture whose reader runs off the loop's thread and is steered by atomics, while timer ticks
 * come from virtual time. They move that clock by hand and call settle() before they look at a
 * read's result.
 */
#include "kit/system/storage/startup_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

constexpr std::int64_t gigabyte = 1000000000;

// The numbers are free, total and, when given, empty. Free is held between 0 and total, and empty
// to at most free: 50 free of 40 with 70 empty becomes 40 and 40, with nothing purgeable.
TEST(StartupDiskSpace, KeepsItsFiguresInOrder) {
    const StartupDiskSpace space("Disk", 50, 40, 70);
    EXPECT_EQ(space.free, 40);
    EXPECT_EQ(space.empty, 40);
    EXPECT_EQ(space.purgeable(), 0);
    const StartupDiskSpace negative("Disk", -5, -1);
    EXPECT_EQ(negative.total, 0);
    EXPECT_EQ(negative.free, 0);
    EXPECT_EQ(negative.used(), 0);
    // Left out, empty equals free; given as 10, it leaves 30 - 10 = 20 purgeable.
    EXPECT_EQ(StartupDiskSpace("Disk", 30, 100).empty, 30);
    EXPECT_EQ(StartupDiskSpace("Disk", 30, 100, 10).purgeable(), 20);
}

TEST(StartupDiskSpace, LevelBoundsAreExclusive) {
    // Of 100 GB, 5 free is exactly 95 % used and not yet full, and 15 free is exactly 85 % used
    // and still roomy; 3 free is 97 % and past the upper bound.
    const std::pair<std::int64_t, StorageLevel> cases[] = {
        {3 * gigabyte, StorageLevel::full},        {5 * gigabyte, StorageLevel::nearlyFull},
        {10 * gigabyte, StorageLevel::nearlyFull}, {15 * gigabyte, StorageLevel::roomy},
        {100 * gigabyte, StorageLevel::roomy},
    };
    for (const auto& [free, level] : cases) {
        EXPECT_EQ(StartupDiskSpace("Disk", free, 100 * gigabyte).level(), level) << free;
    }
    // A disk of size 0 and a fraction that is not a number both fall to roomy, so neither raises
    // an alarm.
    EXPECT_EQ(StartupDiskSpace("Disk", 0, 0).level(), StorageLevel::roomy);
    EXPECT_EQ(storageLevel(0.951), StorageLevel::full);
    EXPECT_EQ(storageLevel(std::nan("")), StorageLevel::roomy);
    EXPECT_FALSE(driveIsNearlyFull(0, 0));
    EXPECT_TRUE(driveIsNearlyFull(9, 100));
    EXPECT_FALSE(driveIsNearlyFull(10, 100));
}

TEST(StartupDiskSpace, FromTheVolumesFacts) {
    // No total, a total of 0 or no free figure at all gives no value, rather than a disk that
    // looks full.
    EXPECT_FALSE(StartupDiskSpace::fromValues("Disk", 10, 10, std::nullopt));
    EXPECT_FALSE(StartupDiskSpace::fromValues("Disk", 10, 10, 0));
    EXPECT_FALSE(StartupDiskSpace::fromValues("Disk", std::nullopt, std::nullopt, 100));
    // With the second argument missing, the third serves as both free and empty, and a missing
    // name gets a default.
    const auto plain = StartupDiskSpace::fromValues(std::nullopt, std::nullopt, 30, 100);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, StartupDiskSpace("Macintosh HD", 30, 100, 30));
    EXPECT_EQ(plain->purgeable(), 0);
    // With both given, the second is free and the third is empty, here cut from 50 to the 20 that
    // are free.
    EXPECT_EQ(*StartupDiskSpace::fromValues("Disk", 20, 50, 100), StartupDiskSpace("Disk", 20, 100, 20));

    const auto here = StartupDiskSpace::read();
    ASSERT_TRUE(here);
    EXPECT_GT(here->total, 0);
}

TEST(StartupDiskSpace, CountsUsedAsDfDoesLeavingTheReserveOut) {
    struct Case {
        VolumeSpace volume;  // available, every free block, total
        double used;
        StorageLevel level;
    };
    const Case cases[] = {
        // 100 blocks, 30 used, 70 free of which 5 reserved: 30 ÷ 95.
        {{65, 70, 100}, 30.0 / 95, StorageLevel::roomy},
        // This machine's root had a third of it reserved: 34 % used, not 75 %.
        {{66310912, 230185808, 264212084}, 34026276.0 / (34026276.0 + 66310912.0), StorageLevel::roomy},
        // Only the reserve left: full, though a twentieth is empty.
        {{0, 5, 100}, 1.0, StorageLevel::full},
        {{9, 9, 100}, 91.0 / 100, StorageLevel::nearlyFull},
        {{0, 100, 100}, 0.0, StorageLevel::roomy},
        {{INT64_MAX, INT64_MAX, INT64_MAX}, 0.0, StorageLevel::roomy},
    };
    // Used is total minus every free block, divided by used plus available. With 0 available and
    // all 100 free that would be 0 / 0, which has to come out as 0. In the INT64_MAX row used is
    // 0, so the sum still fits.
    for (const auto& c : cases) {
        const auto space = StartupDiskSpace::fromVolume("Disk", c.volume);
        ASSERT_TRUE(space);
        SCOPED_TRACE(c.volume.available);
        EXPECT_EQ(space->free, c.volume.available);
        EXPECT_EQ(space->total, c.volume.total);
        EXPECT_NEAR(space->used(), c.used, 1e-9);
        EXPECT_EQ(space->level(), c.level);
    }
}

TEST(StartupDiskSpace, TakesItsNameFromTheRootsLabel) {
    char pattern[] = "/tmp/pellucor-mounts-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::create_directories(root / "dev/disk/by-label");
    std::ofstream(root / "dev/vda1") << "";
    // The mount table names the device behind /, and the label is the name of the link that leads
    // to that same device. A space in a link's name is written \x20 and has to be decoded before
    // it is shown.
    std::filesystem::create_symlink("../../vda1", root / "dev/disk/by-label/Work\\x20Disk");
    std::ofstream(root / "proc/self/mountinfo") << "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n";
    EXPECT_EQ(StartupDiskSpace::read(MountTable(root))->name, "Work Disk");
    // Without a label, the device.
    std::filesystem::remove(root / "dev/disk/by-label/Work\\x20Disk");
    EXPECT_EQ(StartupDiskSpace::read(MountTable(root))->name, "/dev/vda1");
    std::filesystem::remove_all(root);
}

TEST(StorageSizeText, DecimalUnitsWithThreeSignificantDigits) {
    EXPECT_EQ(StorageSizeText::size(-3), StorageSizeText::size(0));
    EXPECT_EQ(StorageSizeText::size(1000), "1 KB");
    // 1024 / 1000 = 1.024, rounded to three digits.
    EXPECT_EQ(StorageSizeText::size(1024), "1.02 KB");
    EXPECT_EQ(StorageSizeText::size(123 * gigabyte), "123 GB");
}

class StartupDiskMonitorTest : public ::testing::Test {
  protected:
    StartupDiskMonitorTest() {
        char pattern[] = "/tmp/pellucor-storage-bus-XXXXXX";
        folder = ::mkdtemp(pattern);
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder + "/bus");
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *bus);
        monitor = StartupDiskMonitor::make(
            [this]() -> std::optional<StartupDiskSpace> {
                // Keeps a read in flight for as long as a test wants. The count goes up after the
                // wait and before the failure, so a failed read counts too.
                while (hold)
                    std::this_thread::yield();
                ++reads;
                if (failing) return std::nullopt;
                return StartupDiskSpace("Disk", free.load(), 100);
            },
            *activity);
    }
    ~StartupDiskMonitorTest() override {
        // The monitor goes before the activity and the bus it was built on, and all of them before
        // the bus's folder is deleted.
        monitor.reset();
        activity.reset();
        bus.reset();
        std::filesystem::remove_all(folder);
    }
    void settle() {
        // Until no read is in flight, space() may still hold the earlier figure.
        ASSERT_TRUE(loop.runUntil([&] { return !monitor->isReading(); }));
    }

    // Declared first, so it exists before the monitor is made.
    platform::VirtualMainLoop loop;
    std::string folder;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<StartupDiskMonitor> monitor;
    // Atomic, because the reader uses these on another thread while the test changes or checks
    // them.
    std::atomic<int> reads = 0;
    std::atomic<std::int64_t> free = 40;
    std::atomic<bool> failing = false;
    std::atomic<bool> hold = false;
};

TEST_F(StartupDiskMonitorTest, TheFirstKeyReadsAtOnceThenEveryFiveMinutes) {
    monitor->setWanted(true, "a");
    EXPECT_TRUE(monitor->isRunning());
    settle();
    EXPECT_EQ(*monitor->space(), StartupDiskSpace("Disk", 40, 100));
    // A second key joins the running timer and causes no read of its own.
    monitor->setWanted(true, "b");
    settle();
    EXPECT_EQ(reads, 1);
    free = 30;
    loop.advance(300);
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(monitor->space()->value().free, 30);
    // A failed read keeps what was shown.
    failing = true;
    loop.advance(300);
    settle();
    EXPECT_EQ(monitor->space()->value().free, 30);
    // With both keys withdrawn the timer stops, but the last figure stays.
    monitor->setWanted(false, "a");
    monitor->setWanted(false, "b");
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_TRUE(monitor->space()->has_value());
}

TEST_F(StartupDiskMonitorTest, ATickDuringAReadDoesNothing) {
    // Set before the key is, since the first read starts at once and could be over before the
    // tick.
    hold = true;
    monitor->setWanted(true, "a");
    ASSERT_TRUE(monitor->isReading());
    loop.advance(300);  // the read has not come back yet
    hold = false;
    settle();
    // The tick was dropped, not queued: one read, though 300 seconds went by.
    EXPECT_EQ(reads, 1);
}

TEST_F(StartupDiskMonitorTest, ADemoStopsTheTimerAndClearingItReadsAgain) {
    monitor->setWanted(true, "a");
    settle();
    const StartupDiskSpace demo("Demo", 1, 100);
    monitor->setDemo(demo);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(*monitor->space(), demo);
    // Key "a" is still wanted, so clearing the demo is enough to restart the timer. The demo's
    // figure goes at once, and space() is empty until the new read lands.
    monitor->setDemo(std::nullopt);
    EXPECT_FALSE(monitor->space()->has_value());
    EXPECT_TRUE(monitor->isRunning());
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(monitor->space()->value().name, "Disk");
}

}  // namespace
}  // namespace pellucor::kit
