/*
 * Drives the battery monitor through a fake source and checks when it runs, what it publishes and
 * what it leaves behind. Demand keys start and stop it, and two signals feed it while it runs: the
 * source's change notice and the Low Power Mode switch. Each test sets a battery level, then plays
 * a notice or changes demand, then looks at the published status.
 */
#include "kit/system/batteries/mac_battery_monitor.h"

#include <gtest/gtest.h>

#include "fake_power_sources.h"

namespace pellucor::kit {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;
using testing::FakePowerSources;

class MacBatteryMonitorTest : public ::testing::Test {
  protected:
    // Low Power Mode is shared by the whole process, so it is reset on both sides; one test ends
    // with it switched on.
    void SetUp() override { platform::LowPowerMode::setEnabled(false); }
    void TearDown() override { platform::LowPowerMode::setEnabled(false); }

    // Replaces the whole snapshot without a notice, so a running monitor sees the value only after
    // change() or another trigger.
    void setPercent(std::int64_t percent) {
        sources->setBattery({{"Type", PropertyValue("InternalBattery")},
                             {"Current Capacity", PropertyValue(percent)},
                             {"Power Source State", PropertyValue("Battery Power")}});
    }

    std::shared_ptr<FakePowerSources> sources = std::make_shared<FakePowerSources>();
};

TEST_F(MacBatteryMonitorTest, RunsWhileAnyKeyIsWanted) {
    MacBatteryMonitor monitor(sources);
    EXPECT_FALSE(monitor.isRunning.value());
    monitor.setDemand("a", true);
    // Demand is kept per key, not counted: "a" is raised twice and dropped once, yet dropping "b"
    // afterwards stops the monitor.
    monitor.setDemand("a", true);
    monitor.setDemand("b", true);
    EXPECT_TRUE(sources->isNotifying());
    monitor.setDemand("a", false);
    EXPECT_TRUE(monitor.isRunning.value());
    monitor.setDemand("b", false);
    EXPECT_FALSE(monitor.isRunning.value());
    EXPECT_FALSE(sources->isNotifying());
    EXPECT_FALSE(monitor.hasChangeSource());
    // Dropping a key that was never raised must not start or upset anything.
    monitor.setDemand("never", false);
    EXPECT_FALSE(monitor.isRunning.value());
}

TEST_F(MacBatteryMonitorTest, PublishesOnlyChanges) {
    setPercent(50);
    MacBatteryMonitor monitor(sources);
    int published = 0;
    auto subscription = monitor.status.subscribe([&](const MacBatteryStatus&) { ++published; });
    monitor.setDemand("view", true);
    // The battery still reads 50, so this notice publishes nothing and the total stays at one.
    sources->change();
    EXPECT_EQ(published, 1);
    setPercent(49);
    sources->change();
    EXPECT_EQ(published, 2);
    EXPECT_EQ(monitor.status->percent, 49);

    // Low Power Mode alone changes the tone and title.
    platform::LowPowerMode::setEnabled(true);
    // No change() was played here: the monitor reacts to the mode switch itself.
    EXPECT_EQ(published, 3);
    EXPECT_EQ(monitor.status->statusTitle(), "Low Power Mode");

    // Stopped, the last status stays; starting again reads at once.
    monitor.setDemand("view", false);
    setPercent(30);
    platform::LowPowerMode::setEnabled(false);
    EXPECT_EQ(monitor.status->percent, 49);
    monitor.setDemand("view", true);
    EXPECT_EQ(monitor.status->percent, 30);
}

TEST_F(MacBatteryMonitorTest, DemoReplacesTheLiveStatus) {
    setPercent(50);
    MacBatteryMonitor monitor(sources);
    MacBatteryStatus demo(true, 12, false, false, false, {}, 30, false, false, {});
    monitor.setDemo(demo);
    EXPECT_EQ(monitor.status.value(), demo);
    monitor.setDemand("view", true);
    setPercent(70);
    sources->change();
    EXPECT_EQ(monitor.status.value(), demo);
    // Ending the demo shows 70 without a further notice, so the level set while the demo covered
    // it is not lost.
    monitor.setDemo(std::nullopt);
    EXPECT_EQ(monitor.status->percent, 70);
}

// Destroying the monitor with demand still raised must end its subscription too; the inner scope
// forces that before the checks.
TEST_F(MacBatteryMonitorTest, ReleasedWhileRunningLeavesNoListener) {
    {
        MacBatteryMonitor monitor(sources);
        monitor.setDemand("view", true);
    }
    EXPECT_FALSE(sources->isNotifying());
    platform::LowPowerMode::setEnabled(true);  // reaches no released monitor
}

}  // namespace
}  // namespace pellucor::kit
