/*
 * Checks the value types behind the statistics, without kernel or clock: the set of parts, the
 * pressure, one reading and the chart history. A reading and the parts sampled go into the
 * history, which adds a point to its series at an append, blank where a part was not sampled. That
 * keeps the series in step, so that one index means one moment across them.
 */
#include "kit/system/stats/system_stats_records.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Parts = SystemStatsParts;

TEST(SystemStatsParts, IsABitSetOverItsRawValue) {
    const auto both = Parts::cpu | Parts::network;
    EXPECT_EQ(both.rawValue, 5);
    EXPECT_TRUE(both.contains(Parts::cpu));
    EXPECT_FALSE(both.contains(Parts::memory));
    EXPECT_EQ(both.subtracting(Parts::cpu), Parts::network);
    // `all` is 31, the five lowest bits; taking 5 out leaves 26.
    EXPECT_EQ((both ^ Parts::all).rawValue, 26);
    EXPECT_TRUE(Parts::all.contains(both));
    // A bit that names no member is a valid set holding none of them.
    const Parts unnamed(64);
    for (const auto member : Parts::members)
        EXPECT_FALSE(unnamed.contains(member));
    // Emptiness is about the raw value, not the members found.
    EXPECT_FALSE(unnamed.isEmpty());
}

TEST(SystemStatsPressure, ReadsItsTextExactlyAndTheKernelLevelByBounds) {
    EXPECT_EQ(SystemStatsPressure::fromRawValue("warning"), SystemStatsPressure::warning);
    EXPECT_FALSE(SystemStatsPressure::fromRawValue("Normal"));
    // Bounds and not exact matches: 3 falls to warning, 5 to critical, and a level below 2, even
    // -1, is normal.
    const std::pair<int, SystemStatsPressure> levels[] = {
        {-1, SystemStatsPressure::normal},  {0, SystemStatsPressure::normal},  {1, SystemStatsPressure::normal},
        {2, SystemStatsPressure::warning},  {3, SystemStatsPressure::warning}, {4, SystemStatsPressure::critical},
        {5, SystemStatsPressure::critical},
    };
    for (const auto& [level, pressure] : levels)
        EXPECT_EQ(SystemStatsPressure::fromKernelLevel(level), pressure) << level;
}

TEST(SystemStatsReading, StartsFreshAndDerivesMemoryAndDiskUse) {
    SystemStatsReading reading;
    EXPECT_EQ(reading.memoryTotal, SystemStatsReading::physicalMemory());
    EXPECT_GT(reading.memoryTotal, 0u);
    EXPECT_FALSE(reading.memory());
    reading.memoryUsed = 7;
    reading.memoryTotal = 0;
    // A total of 0 acts as 1 here, which avoids dividing by zero: 7 / 1.
    EXPECT_EQ(reading.memory(), 7.0);

    reading.diskFree = 25;
    EXPECT_FALSE(reading.diskUsed());
    // For the disk a zero total gives nothing instead, as an unknown one does.
    reading.diskTotal = 0;
    EXPECT_FALSE(reading.diskUsed());
    reading.diskTotal = 100;
    EXPECT_EQ(reading.diskUsed(), 0.75);
}

TEST(SystemStatsHistory, KeepsAtLeastTwoPointsAndTrimsTheOldest) {
    for (const auto requested : {0, 1, -5})
        EXPECT_EQ(SystemStatsHistory(requested).capacity(), 2);
    EXPECT_EQ(SystemStatsHistory(3).capacity(), 3);

    SystemStatsHistory history(2);
    SystemStatsReading reading;
    for (const double cpu : {0.1, 0.2, 0.3}) {
        reading.cpu = cpu;
        history.append(reading, Parts::cpu);
    }
    EXPECT_EQ(history.cpu, (SystemStatsHistory::Series{0.2, 0.3}));
    // Memory gets blanks here, trimmed along with the CPU's points.
    EXPECT_EQ(history.memory.size(), 2u);
}

TEST(SystemStatsHistory, StoresOnlyTheSampledParts) {
    SystemStatsHistory history(5);
    SystemStatsReading reading;
    reading.cpu = 0.5;
    reading.memoryUsed = 50;
    reading.memoryTotal = 200;
    reading.down = 10;
    reading.up = 20;
    history.append(reading, Parts::memory | Parts::network);
    // The reading holds a CPU value, but the parts decide.
    EXPECT_EQ(history.cpu, (SystemStatsHistory::Series{std::nullopt}));
    EXPECT_EQ(history.memory, (SystemStatsHistory::Series{0.25}));
    EXPECT_EQ(history.down, (SystemStatsHistory::Series{10.0}));
    EXPECT_EQ(history.up, (SystemStatsHistory::Series{20.0}));
    EXPECT_EQ(history.gpu, (SystemStatsHistory::Series{std::nullopt}));
}

TEST(SystemStatsHistory, GapsAppendEmptyPointsOrEmptyTheHistory) {
    SystemStatsHistory history(4);
    SystemStatsReading reading;
    reading.cpu = 0.5;
    history.append(reading, Parts::cpu);
    history.appendGap(0);
    history.appendGap(-2);
    EXPECT_EQ(history.cpu.size(), 1u);
    history.appendGap(3);
    EXPECT_EQ(history.cpu, (SystemStatsHistory::Series{0.5, std::nullopt, std::nullopt, std::nullopt}));
    history.appendGap(3);
    // One value and six blanks are seven points; the oldest three go, 0.5 among them.
    EXPECT_EQ(history.cpu, (SystemStatsHistory::Series(4, std::nullopt)));
    // A gap of the full capacity leaves no points at all, not four blanks.
    history.appendGap(4);
    EXPECT_EQ(history, SystemStatsHistory(4));
}

}  // namespace
}  // namespace pellucor::kit
