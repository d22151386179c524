/*
 * Checks the disk rates, from the arithmetic up to a probe reading a fake kernel's files. Two sets
 * of counters and the seconds between them give rates; the probe keeps the earlier set itself, so
 * its first call, and one after a reset, gives nothing. The history and the scale are checked on
 * plain values.
 */
#include "kit/system/stats/disk_activity.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_kernel.h"

namespace pellucor::kit {
namespace {

using Counts = std::map<std::uint64_t, DiskActivityCounts>;

TEST(DiskActivityRates, SumTheDisksPresentBothTimesWhoseCountersGrew) {
    const Counts earlier{{1, {1000, 1000}}, {2, {5000, 100}}, {3, {0, 0}}};
    // Disk 2's reads fell (a reset): its writes do not count either; disk 4
    // is new and disk 3 went.
    const Counts later{{1, {2001000, 501000}}, {2, {10, 900}}, {4, {7777, 7777}}};
    // Disk 1 alone counts: 2001000 - 1000 read and 501000 - 1000 written in one second; two
    // seconds halve both.
    EXPECT_EQ(DiskActivityRates::rates(earlier, later, 1), (DiskActivityRates{2000000, 500000}));
    EXPECT_EQ(DiskActivityRates::rates(earlier, later, 2), (DiskActivityRates{1000000, 250000}));
    EXPECT_FALSE(DiskActivityRates::rates(earlier, later, 0.04));
    // The shortest interval is exclusive: 0.05 s itself still gives no rates.
    EXPECT_FALSE(DiskActivityRates::rates(earlier, later, 0.05));
}

TEST(DiskActivityRates, IsActiveFromHalfAMegabyteASecond) {
    // The two directions are added: 499999 is idle, 500000 active.
    EXPECT_FALSE(DiskActivityRates::isActive(250000, 249999));
    EXPECT_TRUE(DiskActivityRates::isActive(250000, 250000));
    EXPECT_TRUE(DiskActivityRates::isActive(2000000, 500000));
}

TEST(DiskActivityProbe, RatesFromTheKernelsCountersBetweenTwoCalls) {
    FakeKernel kernel;
    kernel.setDisk("nvme0n1", "259:0", 1000, 2000);
    kernel.write("sys/block/loop0/dev", "7:0\n");
    kernel.write("sys/block/loop0/stat", "1 0 999999 0 1 0 999999 0 0 0 0\n");
    DiskActivityProbe probe(kernel.root);
    EXPECT_FALSE(probe.read(10));
    kernel.setDisk("nvme0n1", "259:0", 1000 + 3906, 2000 + 1953);  // 512-byte sectors
    const auto rates = probe.read(11);
    ASSERT_TRUE(rates);
    EXPECT_EQ(*rates, (DiskActivityRates{3906.0 * 512, 1953.0 * 512}));
    EXPECT_TRUE(probe.read(18.9));
    EXPECT_FALSE(probe.read(26.9));  // 8 s later: the caller was paused
    EXPECT_TRUE(probe.read(27.9));
    // 28 is 0.1 s after the last call, long enough for rates, so it is the reset that empties the
    // next one.
    probe.reset();
    EXPECT_FALSE(probe.read(28));
}

TEST(DiskActivityHistory, KeepsItsCapacityAndGaps) {
    EXPECT_EQ(DiskActivityHistory(1).capacity(), 2);
    EXPECT_EQ(DiskActivityHistory(0).capacity(), 2);
    DiskActivityHistory history(3);
    for (const double rate : {1, 2, 3, 4})
        history.append(rate, rate);
    EXPECT_EQ(history.read, (std::vector<std::optional<double>>{2, 3, 4}));

    DiskActivityHistory gaps(5);
    gaps.append(1, 1);
    gaps.appendGap(2);
    EXPECT_EQ(gaps.write, (std::vector<std::optional<double>>{1, std::nullopt, std::nullopt}));
    // A gap as long as the capacity empties both series instead of filling them with blanks.
    gaps.appendGap(5);
    EXPECT_TRUE(gaps.read.empty());
    EXPECT_TRUE(gaps.write.empty());
    EXPECT_EQ(gaps.capacity(), 5);
}

TEST(DiskActivityScale, TopIsTheLargestFiniteRateAboveTheFloor) {
    EXPECT_EQ(DiskActivityScale::ceiling({}), 1000000);
    EXPECT_EQ(DiskActivityScale::ceiling({{10000, std::nullopt}}), 1000000);
    // The infinite rate is passed over, or the scale would have no usable top.
    EXPECT_EQ(DiskActivityScale::ceiling({{1, 2}, {3500000, std::numeric_limits<double>::infinity()}}), 3500000);
}

}  // namespace
}  // namespace pellucor::kit
