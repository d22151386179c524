/*
 * Checks the probe that turns counters into rates. CPU and network are differences: a call stores
 * the counters with its time, and the next one divides their growth by the ticks or seconds gone
 * by, so a test sets counters, primes the probe, moves them and reads. Times are passed in, which
 * allows exact intervals without waiting. Memory, GPU and disk are states and need no earlier
 * call.
 */
#include "kit/system/stats/system_stats_probe.h"

#include <gtest/gtest.h>

#include "fake_kernel.h"

namespace pellucor::kit {
namespace {

class SystemStatsProbeTest : public ::testing::Test {
  protected:
    // Must stay above the probe, which is built from its folder and ends before it.
    FakeKernel kernel;
    SystemStatsProbe probe{kernel.root};
};

TEST_F(SystemStatsProbeTest, CPUIsARateOverTheLastRequest) {
    kernel.setTicks({{100, 0, 100, 800}, {0, 0, 0, 0}});
    EXPECT_FALSE(probe.cpu(10));
    kernel.setTicks({{160, 20, 120, 900}, {0, 0, 0, 0}});
    const auto cpu = probe.cpu(11);
    ASSERT_TRUE(cpu);
    // Processor 0: 80 user and nice, 20 system, 100 idle; processor 1 still.
    EXPECT_EQ(cpu->cores, (std::vector<double>{0.5, 0}));
    // These are shares of all ticks, 80 and 20 of 200, not averages over processors: the still one
    // adds no ticks and so does not halve them.
    EXPECT_DOUBLE_EQ(cpu->user, 0.4);
    EXPECT_DOUBLE_EQ(cpu->system, 0.1);
    EXPECT_DOUBLE_EQ(cpu->total, 0.5);
}

TEST_F(SystemStatsProbeTest, CPUCountersThatWrapAt32BitsAdvanceByTheirTrueAmount) {
    kernel.setTicks({{4294967000, 0, 0, 0}});
    probe.cpu(1);
    // In 32 bits this is 200: 296 ticks up to the wrap and 200 past it are 496.
    kernel.setTicks({{4294967296 + 200, 0, 0, 496}});
    const auto cpu = probe.cpu(2);
    ASSERT_TRUE(cpu);
    EXPECT_DOUBLE_EQ(cpu->user, 0.5);  // 496 of 992
}

TEST_F(SystemStatsProbeTest, CPUGivesNothingWhenStaleStillOrReshaped) {
    kernel.setTicks({{0, 0, 0, 0}});
    probe.cpu(0);
    kernel.setTicks({{10, 0, 0, 10}});
    EXPECT_FALSE(probe.cpu(8));  // 8 s or more: stale, but primes the next one
    kernel.setTicks({{20, 0, 0, 20}});
    EXPECT_TRUE(probe.cpu(15.9));
    EXPECT_FALSE(probe.cpu(16));  // no processor moved
    kernel.setTicks({{30, 0, 0, 30}, {0, 0, 0, 0}});
    EXPECT_FALSE(probe.cpu(17));  // a processor came
    // A slower sampler may allow longer.
    kernel.setTicks({{40, 0, 0, 40}, {1, 0, 0, 1}});
    // 11 s after the last call: too long for the default limit, within the 15 given.
    EXPECT_TRUE(probe.cpu(28, 15));
    probe.reset();
    kernel.setTicks({{50, 0, 0, 50}, {2, 0, 0, 2}});
    EXPECT_FALSE(probe.cpu(29));
}

TEST_F(SystemStatsProbeTest, NetworkSumsCountedLinksOverTheInterval) {
    kernel.setLinks({{"enp3s0", {1000, 500, 10, 10}}, {"lo", {0, 0, 0, 0, true, 0x9}}, {"wlp2s0", {0, 0, 0, 0}}});
    EXPECT_FALSE(probe.network(1));
    kernel.setLinks(
        {{"enp3s0", {3000, 600, 20, 20}}, {"lo", {900000, 900000, 50, 50, true, 0x9}}, {"wlp2s0", {1000, 400, 5, 5}}});
    // Received: (2000 + 1000) / 2 s; sent: (100 + 400) / 2 s. Loopback's 900000 stays out.
    EXPECT_EQ(probe.network(3), (SystemStatsProbe::Rates{1500, 250}));
}

TEST_F(SystemStatsProbeTest, NetworkIntervalBounds) {
    kernel.setLinks({{"eth0", {0, 0, 0, 0}}});
    probe.network(0);
    EXPECT_FALSE(probe.network(0.05));
    EXPECT_TRUE(probe.network(0.125));
    EXPECT_FALSE(probe.network(8.125));
    // A still link gives zero rates, where still processors give nothing.
    EXPECT_EQ(probe.network(9.125), (SystemStatsProbe::Rates{0, 0}));
}

TEST_F(SystemStatsProbeTest, NetworkCountersThatWrapOrResetAreReadRight) {
    kernel.setLinks({{"enp3s0", {4294967040, 0, 100, 100}}, {"wlp2s0", {5000, 0, 100, 100}}});
    probe.network(1);
    // enp3s0's bytes wrapped (512 on); wlp2s0 was reset, packets and all.
    kernel.setLinks({{"enp3s0", {4294967296 + 256, 0, 101, 101}}, {"wlp2s0", {10, 0, 1, 1}}});
    // Both byte counts fell; what differs is the packets, 100 to 101 on one link and 100 to 1 on
    // the other.
    EXPECT_EQ(probe.network(2), (SystemStatsProbe::Rates{512, 0}));
}

TEST_F(SystemStatsProbeTest, MemoryIsWhatIsNotAvailable) {
    EXPECT_FALSE(probe.memory());
    kernel.setMemory(1000, 400);
    const auto memory = probe.memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 1000u * 1024);
    EXPECT_EQ(memory->used, 600u * 1024);
    EXPECT_EQ(memory->swapUsed, 1024u * 1024);
    // The fake kernel has no pressure file, and no level counts as normal.
    EXPECT_EQ(memory->pressure, SystemStatsPressure::normal);
    // More available than there is (a racing kernel) is never negative use.
    kernel.setMemory(1000, 4000);
    EXPECT_EQ(probe.memory()->used, 0u);
}

TEST_F(SystemStatsProbeTest, GPUIsTheBusiestDeviceClamped) {
    EXPECT_FALSE(probe.gpu());
    kernel.write("sys/class/drm/card0/device/gpu_busy_percent", "30\n");
    kernel.write("sys/class/drm/card1/device/gpu_busy_percent", "70\n");
    EXPECT_DOUBLE_EQ(*probe.gpu(), 0.7);
    kernel.write("sys/class/drm/card1/device/gpu_busy_percent", "150\n");
    EXPECT_DOUBLE_EQ(*probe.gpu(), 1);
}

TEST(SystemStatsProbeDisk, ReadsTheVolumeOrNothing) {
    const auto space = SystemStatsProbe::readDisk("/");
    // The machine's own volume, so only bounds can be checked.
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_GE(space->free, 0);
    EXPECT_LE(space->free, space->total);
    EXPECT_FALSE(SystemStatsProbe::readDisk("/no/such/volume"));
}

}  // namespace
}  // namespace pellucor::kit
