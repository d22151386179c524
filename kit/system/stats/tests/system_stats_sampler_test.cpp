/*
 * Checks the sampler on virtual time, with its counters in a fake kernel. A demand that changes
 * the combined one asks for a sample at once and another 0.12 s later, then the timer takes over;
 * collection runs on the sampler's own queue and the result comes back through the main loop. A
 * test therefore moves the counters, advances the clock and waits with `settle` before it looks at
 * the snapshot, which could otherwise still be the older one. Where nothing should happen, it lets
 * the loop run for 50 ms and checks the count of samples.
 */
#include "kit/system/stats/system_stats_sampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "fake_kernel.h"
#include "platform/foundation/distributed_notification_center.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

using Demand = SystemStatsSampler::Demand;
using Parts = SystemStatsParts;
using Series = SystemStatsHistory::Series;

class SystemStatsSamplerTest : public ::testing::Test {
  protected:
    SystemStatsSamplerTest() {
        char pattern[] = "/tmp/pellucor-stats-bus-XXXXXX";
        folder = ::mkdtemp(pattern);
        bus = std::make_unique<platform::DistributedNotificationCenter>(folder + "/bus");
        activity = PellucorActivity::make(platform::NotificationCenter::workspaceCenter(), *bus);
        sampler = SystemStatsSampler::make(60, "test.stats", *activity, kernel.root);
        kernel.setMemory(1000, 250);
        kernel.setLinks({{"eth0", {}}});
        moveCounters();
    }
    ~SystemStatsSamplerTest() override {
        // The sampler holds a plain reference to the activity, so it must end first; the bus ends
        // before its folder is removed below.
        sampler.reset();
        activity.reset();
        bus.reset();
        std::filesystem::remove_all(folder);
    }

    // The counters move on by one step: half the CPU busy, 1000 bytes in.
    void moveCounters() {
        ++steps;
        // 10 ticks busy and 10 idle per step, however much time passed, so the CPU share is 0.5 at
        // any interval.
        kernel.setTicks({{10 * steps, 0, 0, 10 * steps}});
        kernel.setLinks({{"eth0", {1000 * steps, 10 * steps, steps, steps}}});
    }
    // Waits for the samples asked for so far to come back.
    void settle(std::int64_t samples) {
        ASSERT_TRUE(loop.runUntil([&] { return sampler->samplesTaken() >= samples; })) << samples;
        // More samples than expected are a failure too, so a test also notices a needless restart.
        EXPECT_EQ(sampler->samplesTaken(), samples);
    }
    // Moves time a second at a time, the counters moving before each tick.
    void run(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            moveCounters();
            const auto before = sampler->samplesTaken();
            // Asked before time moves: while paused no sample will come, and waiting for one would
            // fail the test.
            const bool ticks = activity->isActive();
            loop.advance(1);
            if (ticks) settle(before + 1);
        }
    }
    const SystemStatsSampler::Snapshot& snapshot() { return *sampler->snapshot(); }

    platform::VirtualMainLoop loop;
    FakeKernel kernel;
    std::string folder;
    std::unique_ptr<platform::DistributedNotificationCenter> bus;
    std::shared_ptr<PellucorActivity> activity;
    std::shared_ptr<SystemStatsSampler> sampler;
    std::uint64_t steps = 0;
};

TEST_F(SystemStatsSamplerTest, DemandsCombineIntoTheirUnionAtTheSmallestInterval) {
    sampler->demand("a", Demand(Parts::cpu, 2));
    sampler->demand("b", Demand(Parts::network, 1, true));
    EXPECT_EQ(sampler->current(), Demand(Parts::cpu | Parts::network, 1, true));
    EXPECT_DOUBLE_EQ(sampler->timer()->interval(), 1);
    EXPECT_DOUBLE_EQ(sampler->timer()->tolerance(), 0.2);
    sampler->release("b");
    EXPECT_EQ(sampler->current(), Demand(Parts::cpu, 2));
    EXPECT_DOUBLE_EQ(sampler->timer()->interval(), 2);
    sampler->release("a");
    EXPECT_FALSE(sampler->isRunning());
    EXPECT_FALSE(sampler->timer());

    EXPECT_EQ(Demand(Parts::cpu, 0.1).interval, 0.5);
    EXPECT_EQ(Demand(Parts::cpu, 120).interval, 60);
}

TEST_F(SystemStatsSamplerTest, ADemandThatChangesNothingRestartsNothing) {
    sampler->demand("a", Demand(Parts::cpu, 10));
    loop.advance(0.12);
    settle(2);
    loop.advance(1);
    sampler->demand("a", Demand(Parts::cpu, 10));
    sampler->demand("b", Demand(Parts::cpu, 20));
    // Past the 0.12 s after which a restart would have sampled again.
    loop.advance(0.2);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(sampler->samplesTaken(), 2);
    // 10 s from the first demand; a restart at 1.12 would have moved it to 11.12.
    EXPECT_DOUBLE_EQ(sampler->timer()->fireDate().timeIntervalSince(platform::Date(0)), 10);
}

TEST_F(SystemStatsSamplerTest, TheFirstSampleRecordsNothingAndTheNextOneDoes) {
    sampler->demand("a", Demand(Parts::cpu | Parts::memory, 1, true));
    settle(1);
    // Memory was read, but the sample asked for at once adds no point.
    EXPECT_TRUE(snapshot().history.cpu.empty());
    EXPECT_EQ(snapshot().reading.memoryUsed, 750u * 1024);
    EXPECT_FALSE(snapshot().reading.cpu);  // nothing to compare with yet
    moveCounters();
    loop.advance(0.12);
    settle(2);
    EXPECT_EQ(snapshot().history.cpu, (Series{0.5}));
    EXPECT_EQ(snapshot().history.memory, (Series{0.75}));
    EXPECT_EQ(snapshot().reading.cores, std::vector<double>{0.5});
}

TEST_F(SystemStatsSamplerTest, ASampleWithoutTheCPUItWantedAddsNoPoint) {
    sampler->demand("a", Demand(Parts::cpu, 1, true));
    loop.advance(0.12);  // the counters did not move
    settle(2);
    // Both samples count, but a CPU that did not move gives no reading, and a point without it
    // would be blank.
    EXPECT_TRUE(snapshot().history.cpu.empty());
}

TEST_F(SystemStatsSamplerTest, APauseLeavesGapPointsOrEmptiesTheHistory) {
    sampler->demand("a", Demand(Parts::cpu, 1, true));
    settle(1);
    moveCounters();
    loop.advance(0.12);
    settle(2);
    run(2);  // points at 0.12, 1 and 2
    ASSERT_EQ(snapshot().history.cpu.size(), 3u);

    activity->pause(PellucorActivity::Pause::locked);
    run(5);
    activity->resume(PellucorActivity::Pause::locked);
    run(1);  // the point at 8 is 6 intervals after the one at 2
    // The gap is five blanks, for 3 to 7. Reading the CPU across it works because 6 s is under the
    // limit of 8.
    EXPECT_EQ(snapshot().history.cpu,
              (Series{0.5, 0.5, 0.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.5}));

    activity->pause(PellucorActivity::Pause::asleep);
    run(69);
    activity->resume(PellucorActivity::Pause::asleep);
    run(1);  // after 69 s the CPU's counters are stale: no point
    EXPECT_EQ(snapshot().history.cpu.size(), 9u);
    run(1);  // 70 intervals on: more gaps than the history holds
    // Between the points at 8 and 79, 70 are missing, more than the 60 held, so the history starts
    // over with the new one.
    EXPECT_EQ(snapshot().history.cpu, (Series{0.5}));
}

TEST_F(SystemStatsSamplerTest, SlowSamplingStillReadsTheCPUAndNetwork) {
    sampler->demand("a", Demand(Parts::cpu | Parts::network, 10, true));
    settle(1);
    moveCounters();
    loop.advance(0.12);
    settle(2);
    for (int tick = 1; tick <= 3; ++tick) {
        moveCounters();
        // The first step is shorter because 0.12 s have passed already, so the ticks fall at 10,
        // 20 and 30.
        loop.advance(9.88 * (tick == 1) + 10 * (tick > 1));
        settle(2 + tick);
    }
    EXPECT_EQ(snapshot().history.cpu, (Series{0.5, 0.5, 0.5, 0.5}));
    ASSERT_TRUE(snapshot().reading.down);
    EXPECT_DOUBLE_EQ(*snapshot().reading.down, 100);
    // For an interval of 1 the fixed 8 s is the larger; for 10, one and a half intervals are 15
    // and win.
    EXPECT_EQ(SystemStatsSampler::staleLimit(1), 8);
    EXPECT_EQ(SystemStatsSampler::staleLimit(10), 15);
}

TEST_F(SystemStatsSamplerTest, TheDiskIsReadAtOnceThenAtMostEvery15Seconds) {
    sampler->demand("a", Demand(Parts::cpu, 1));
    settle(1);
    loop.advance(0.12);
    settle(2);
    run(2);
    EXPECT_EQ(sampler->lastDiskTime(), -INFINITY);
    sampler->demand("b", Demand(Parts::disk, 1));
    // Noted when the read is asked for, so it can be checked before the sample is back.
    EXPECT_NEAR(sampler->lastDiskTime(), 2.12, 1e-9);
    settle(5);
    EXPECT_TRUE(snapshot().reading.diskTotal);
    loop.advance(0.12);
    settle(6);
    // The timer restarted at 2.12, so this reaches the tick at 16.12, 14 s after the disk read;
    // the next one, at 17.12, is 15 s after it and reads again.
    run(14);
    EXPECT_NEAR(sampler->lastDiskTime(), 2.12, 1e-9);
    run(1);
    EXPECT_NEAR(sampler->lastDiskTime(), 17.12, 1e-9);
}

TEST_F(SystemStatsSamplerTest, CPUAddedAfterEightSecondsUnreadIsClearedAtOnce) {
    sampler->demand("cpu", Demand(Parts::cpu, 1));
    settle(1);
    moveCounters();
    loop.advance(0.12);
    settle(2);
    ASSERT_TRUE(snapshot().reading.cpu);
    sampler->release("cpu");
    EXPECT_TRUE(snapshot().reading.cpu);  // a stop keeps the values

    sampler->demand("net", Demand(Parts::network, 1));
    loop.advance(3);
    sampler->demand("cpu", Demand(Parts::cpu, 1));
    EXPECT_TRUE(snapshot().reading.cpu);
    // Withdrawn before the loop ran, so the sample just asked for is dropped and the last CPU
    // reading is still the one at 0.12.
    sampler->release("cpu");
    loop.advance(5.5);
    // 8.5 s after that reading. Measured from 3.12 it would be 5.5 s and the value would stay.
    sampler->demand("cpu", Demand(Parts::cpu, 1));
    EXPECT_FALSE(snapshot().reading.cpu);
    EXPECT_TRUE(snapshot().reading.cores.empty());
}

TEST_F(SystemStatsSamplerTest, ADemoIsShownAndSamplesOnlyCount) {
    SystemStatsSampler::Snapshot demo{SystemStatsReading(), SystemStatsHistory(60)};
    demo.reading.cpu = 0.42;
    sampler->setDemo(demo);
    EXPECT_EQ(snapshot(), demo);
    sampler->demand("a", Demand(Parts::cpu | Parts::memory, 1, true));
    settle(1);
    moveCounters();
    loop.advance(0.12);
    settle(2);
    EXPECT_EQ(snapshot(), demo);
    // The samples ran: they set the count and the date, but left no reading behind for when the
    // demo ends.
    ASSERT_TRUE(sampler->lastSampleDate());
    sampler->setDemo(std::nullopt);
    EXPECT_EQ(snapshot(), (SystemStatsSampler::Snapshot{SystemStatsReading(), SystemStatsHistory(60)}));
}

TEST_F(SystemStatsSamplerTest, APauseRequestsNothing) {
    activity->pause(PellucorActivity::Pause::displaysAsleep);
    sampler->demand("a", Demand(Parts::cpu, 1));
    loop.advance(3);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(sampler->samplesTaken(), 0);
}

TEST_F(SystemStatsSamplerTest, ASampleAskedBeforeAChangeIsDropped) {
    sampler->demand("a", Demand(Parts::memory, 1));
    // Released before the loop ran: the collection may still run on the queue, but its result
    // belongs to an older generation and is not applied.
    sampler->release("a");
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(sampler->samplesTaken(), 0);
    EXPECT_FALSE(snapshot().reading.memoryUsed);
}

TEST_F(SystemStatsSamplerTest, ATokenMovesBetweenSamplersAndWithdrawsAtItsEnd) {
    auto other = SystemStatsSampler::make(10, "test.stats.other", *activity, kernel.root);
    auto token = std::make_unique<SystemStatsDemandToken>();
    EXPECT_TRUE(token->key().starts_with("view."));
    EXPECT_EQ(token->key().size(), 5u + 36);
    token->set(Demand(Parts::cpu, 1), sampler);
    EXPECT_TRUE(sampler->demands().contains(token->key()));
    token->set(Demand(Parts::cpu, 1), other);
    EXPECT_FALSE(sampler->demands().contains(token->key()));
    EXPECT_TRUE(other->demands().contains(token->key()));
    token.reset();
    // The token's end does not withdraw at once; the demand goes when the main loop next runs.
    EXPECT_EQ(other->demands().size(), 1u);
    loop.drain();
    EXPECT_TRUE(other->demands().empty());
}

TEST_F(SystemStatsSamplerTest, AViewsDemandFollowsItsScreenAndActiveFlag) {
    SystemStatsDemandModifier modifier(Demand(Parts::cpu, 1), true, sampler);
    EXPECT_TRUE(sampler->demands().empty());
    modifier.appeared();
    EXPECT_EQ(sampler->demands().count(modifier.token().key()), 1u);
    modifier.setActive(false);
    EXPECT_TRUE(sampler->demands().empty());
    modifier.setActive(true);
    modifier.setDemand(Demand(Parts::memory, 2));
    // The new demand replaces the old under the same key; nothing of the CPU's stays.
    EXPECT_EQ(sampler->current(), Demand(Parts::memory, 2));
    modifier.disappeared();
    EXPECT_FALSE(sampler->isRunning());
}

}  // namespace
}  // namespace pellucor::kit
