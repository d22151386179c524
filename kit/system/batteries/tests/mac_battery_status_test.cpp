/*
 * Checks how a battery status is built from power-source descriptions and turned into percent,
 * tone, title, symbol and time texts. Most tests fill a fake source and take a fresh status from
 * it with read(); a few construct the status directly to reach exact values. The last test runs
 * sysfs fixture trees through the real reader, so parsing and wording are covered together. Low
 * Power Mode is passed in as an argument, which keeps these tests clear of the process-wide
 * switch.
 */
#include "kit/system/batteries/mac_battery_status.h"

#include <gtest/gtest.h>

#include "fake_power_sources.h"
#include "platform/desktop/sysfs_power_sources.h"
#include "platform/desktop/tests/power_supply_fixture.h"

namespace pellucor::kit {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;
using testing::FakePowerSources;

// A fixed locale keeps the expected time texts independent of the machine running the tests.
const std::string english = "en_US";

// Starts from the one entry an internal battery must have, its type, so each test spells out just
// the entries it is about.
PropertyDictionary battery(PropertyDictionary more) {
    PropertyDictionary description{{"Type", PropertyValue("InternalBattery")}};
    description.merge(more);
    return description;
}

// Takes a new status on each call, so a test can change the fake between calls and compare the
// results.
MacBatteryStatus read(const FakePowerSources& sources, bool lowPower = false) {
    return MacBatteryStatus::current(sources, lowPower);
}

// Covers both ways of having no battery: no snapshot at all, and a snapshot with no usable
// internal battery in it.
TEST(MacBatteryStatusTest, WithoutSnapshotOrInternalBattery) {
    FakePowerSources sources;
    sources.info.reset();
    auto none = read(sources);
    EXPECT_FALSE(none.hasBattery);
    // With nothing to read, the machine counts as running from its adapter, so the tone is `power`
    // unless Low Power Mode overrides it.
    EXPECT_TRUE(none.isPluggedIn);
    EXPECT_EQ(none.tone(), MacBatteryStatus::Tone::power);
    EXPECT_EQ(read(sources, true).tone(), MacBatteryStatus::Tone::lowPower);
    EXPECT_TRUE(read(sources, true).isLowPowerMode);
    EXPECT_EQ(none.statusTitle(), "Power adapter");
    EXPECT_EQ(none.symbol(), "powerplug.fill");
    EXPECT_EQ(none.timeLeftText(english), "");
    // The short text is an empty string here while the detail is none; callers have to handle both
    // forms.
    EXPECT_EQ(none.timeLeftDetail(english), std::nullopt);
    EXPECT_EQ(none.accessibilityLabel(), "On power adapter");

    // Not present is skipped; other kinds of source and descriptions too.
    sources.info = platform::PowerSourcesSnapshot{"Battery Power",
                                                  {std::nullopt, PropertyValue("not a dictionary"),
                                                   PropertyValue(battery({{"Is Present", PropertyValue(false)}})),
                                                   PropertyValue(PropertyDictionary{{"Type", PropertyValue("UPS")}})}};
    // The four entries are an unreadable one, one that is no dictionary, a battery marked absent
    // and another type of source. None counts as a battery, but the snapshot's providing type
    // still decides isPluggedIn.
    auto onBattery = read(sources);
    EXPECT_FALSE(onBattery.hasBattery);
    EXPECT_FALSE(onBattery.isPluggedIn);
    EXPECT_EQ(onBattery.tone(), MacBatteryStatus::Tone::battery);
    // The title follows the missing battery, not isPluggedIn, so it names the adapter even though
    // the providing type says battery power.
    EXPECT_EQ(onBattery.statusTitle(), "Power adapter");
}

TEST(MacBatteryStatusTest, InternalBatteryTest) {
    // A missing "Is Present" counts as present.
    EXPECT_TRUE(MacBatteryStatus::isInternalBattery(battery({})));
    // Only a boolean false marks a battery absent; the integer 0 is a different type and does not.
    EXPECT_TRUE(MacBatteryStatus::isInternalBattery(battery({{"Is Present", PropertyValue(std::int64_t{0})}})));
    EXPECT_FALSE(MacBatteryStatus::isInternalBattery(battery({{"Is Present", PropertyValue(false)}})));
    // The type has to be text, so a number there is no match and must not fail the read.
    EXPECT_FALSE(MacBatteryStatus::isInternalBattery({{"Type", PropertyValue(std::int64_t{1})}}));
    EXPECT_FALSE(MacBatteryStatus::isInternalBattery({}));
}

// Percent is the current capacity over the maximum, rounded to nearest: 4950 of 10000 is 49.5 and
// gives 50, while 4949 gives 49.
TEST(MacBatteryStatusTest, PercentFromCapacities) {
    struct Case {
        std::optional<std::int64_t> current, maximum;
        std::int64_t percent;
    };
    // A missing maximum means 100, so 73 alone is 73 percent. A missing current capacity or a
    // maximum of zero or less gives 0. Results are held to 0 to 100, so 12000 of 10000 gives 100,
    // and the two extreme integers check that scaling does not overflow on the way.
    for (const auto& c : std::vector<Case>{{4950, 10000, 50},
                                           {4949, 10000, 49},
                                           {73, std::nullopt, 73},
                                           {std::nullopt, 100, 0},
                                           {50, 0, 0},
                                           {50, -10, 0},
                                           {12000, 10000, 100},
                                           {-5, 100, 0},
                                           {INT64_MAX, 1, 100},
                                           {INT64_MIN, 1, 0}}) {
        PropertyDictionary more;
        // An absent value leaves its key out altogether, which is a different input from storing
        // 0.
        if (c.current) more["Current Capacity"] = PropertyValue(*c.current);
        if (c.maximum) more["Max Capacity"] = PropertyValue(*c.maximum);
        FakePowerSources sources;
        sources.setBattery(battery(more));
        // The -1 only labels an absent value in the failure message.
        EXPECT_EQ(read(sources).percent, c.percent) << c.current.value_or(-1) << "/" << c.maximum.value_or(-1);
    }
    // The constructor clamps as well, so a status made by hand keeps the same 0 to 100 range.
    EXPECT_EQ(MacBatteryStatus(true, 140, false, false, false, {}, {}, false, false, {}).percent, 100);
    EXPECT_EQ(MacBatteryStatus(true, -5, false, false, false, {}, {}, false, false, {}).percent, 0);
}

// The battery's own state wins over the snapshot's providing type, which is used only when the
// state is missing. With neither, the battery counts as unplugged, unlike the case with no
// snapshot.
TEST(MacBatteryStatusTest, ExternalPowerFromStateOrProvidingType) {
    FakePowerSources sources;
    sources.setBattery(battery({}), "AC Power");
    EXPECT_TRUE(read(sources).isPluggedIn);
    sources.setBattery(battery({{"Power Source State", PropertyValue("Battery Power")}}), "AC Power");
    EXPECT_FALSE(read(sources).isPluggedIn);
    sources.setBattery(battery({}));
    EXPECT_FALSE(read(sources).isPluggedIn);
}

TEST(MacBatteryStatusTest, OnBatteryTimes) {
    FakePowerSources sources;
    // Neither -1 nor 0 is a usable time, so both leave minutesToEmpty unset and show the same
    // texts. Only -1 also sets isEstimating.
    for (auto [minutes, estimating] : {std::pair{std::int64_t{-1}, true}, std::pair{std::int64_t{0}, false}}) {
        sources.setBattery(battery({{"Current Capacity", PropertyValue(std::int64_t{60})},
                                    {"Power Source State", PropertyValue("Battery Power")},
                                    {"Time to Empty", PropertyValue(minutes)}}));
        auto status = read(sources);
        EXPECT_EQ(status.minutesToEmpty, std::nullopt);
        EXPECT_EQ(status.isEstimating, estimating);
        EXPECT_EQ(status.timeLeftText(english), "Calculating…");
        EXPECT_EQ(status.timeLeftDetail(english), "Working out time left…");
    }
    // The count covers both reads above: on battery power the adapter details are not asked for at
    // all.
    EXPECT_EQ(sources.adapterReads, 0);
    sources.setBattery(battery({{"Current Capacity", PropertyValue(std::int64_t{60})},
                                {"Power Source State", PropertyValue("Battery Power")},
                                {"Time to Empty", PropertyValue(std::int64_t{45})}}));
    auto status = read(sources);
    EXPECT_EQ(status.minutesLeft(), 45);
    // The short form keeps the zero hour, "0:45", while the long form drops it and says "45 min".
    EXPECT_EQ(status.timeLeftText(english), "0:45 left");
    EXPECT_EQ(status.timeLeftDetail(english), "45 min left");
    EXPECT_EQ(status.accessibilityLabel(), "Battery 60%, On battery");
}

TEST(MacBatteryStatusTest, OnExternalPower) {
    FakePowerSources sources;
    sources.adapter = PropertyValue(PropertyDictionary{{"Watts", PropertyValue(std::int64_t{96})}});
    sources.setBattery(battery({{"Current Capacity", PropertyValue(std::int64_t{99})},
                                {"Power Source State", PropertyValue("AC Power")},
                                {"Is Charging", PropertyValue(true)},
                                {"Time to Full Charge", PropertyValue(std::int64_t{95})}}));
    auto charging = read(sources);
    EXPECT_EQ(charging.statusTitle(), "Charging");
    EXPECT_EQ(charging.symbol(), "battery.100percent.bolt");
    // 95 minutes is one hour and 35 minutes, written "1:35" in the short text and in words in the
    // detail.
    EXPECT_EQ(charging.timeLeftText(english), "Full in 1:35");
    EXPECT_EQ(charging.timeLeftDetail(english), "Full in 1 hr, 35 min");
    EXPECT_EQ(charging.adapterWatts, 96);
    EXPECT_EQ(charging.accessibilityLabel(), "Battery 99%, Charging");

    // Both flags are set on purpose: charged has to win over charging in the title, and no detail
    // text remains.
    sources.setBattery(battery({{"Current Capacity", PropertyValue(std::int64_t{99})},
                                {"Power Source State", PropertyValue("AC Power")},
                                {"Is Charging", PropertyValue(true)},
                                {"Is Charged", PropertyValue(true)}}));
    auto charged = read(sources);
    EXPECT_TRUE(charged.isFullyCharged);
    EXPECT_EQ(charged.statusTitle(), "Charged");
    EXPECT_EQ(charged.symbol(), "battery.100percent.bolt");
    EXPECT_EQ(charged.timeLeftDetail(english), std::nullopt);

    // Zero watts is treated as unknown, so adapterWatts is none below instead of 0.
    sources.adapter = PropertyValue(PropertyDictionary{{"Watts", PropertyValue(std::int64_t{0})}});
    sources.setBattery(battery(
        {{"Current Capacity", PropertyValue(std::int64_t{80})}, {"Power Source State", PropertyValue("AC Power")}}));
    // On external power but neither charging nor charged: the battery is held at its level, and
    // the detail names that level.
    auto holding = read(sources, true);
    EXPECT_EQ(holding.statusTitle(), "Not charging");
    EXPECT_EQ(holding.timeLeftText(english), "Not charging");
    EXPECT_EQ(holding.timeLeftDetail(english), "Holding at 80%");
    EXPECT_TRUE(holding.isChargingPaused());
    EXPECT_EQ(holding.tone(), MacBatteryStatus::Tone::lowPower);
    // The tone is worked out from the fields on each call, so clearing the flag changes it without
    // another read.
    holding.isLowPowerMode = false;
    EXPECT_EQ(holding.tone(), MacBatteryStatus::Tone::power);
    EXPECT_EQ(holding.symbol(), "powerplug.fill");
    EXPECT_EQ(holding.adapterWatts, std::nullopt);
}

// Direct construction fixes the percent and the mode, leaving the other flags false and the times
// and watts unset.
TEST(MacBatteryStatusTest, ToneTitleAndIconOnBattery) {
    auto onBattery = [](std::int64_t percent, bool lowPower = false) {
        return MacBatteryStatus(true, percent, false, false, false, {}, {}, false, lowPower, {});
    };
    // 20 is the last percent that counts as low; 21 is already normal.
    EXPECT_EQ(onBattery(20).tone(), MacBatteryStatus::Tone::low);
    EXPECT_EQ(onBattery(20).statusTitle(), "Low battery");
    EXPECT_EQ(onBattery(21).tone(), MacBatteryStatus::Tone::battery);
    EXPECT_EQ(onBattery(21).statusTitle(), "On battery");
    EXPECT_EQ(onBattery(90, true).tone(), MacBatteryStatus::Tone::lowPower);
    // Low Power Mode also hides the low-battery title, even at 10 percent.
    EXPECT_EQ(onBattery(10, true).statusTitle(), "Low Power Mode");
    // The icon shows the nearest quarter, with the steps at 12.5, 37.5, 62.5 and 87.5. So 88
    // rounds up to the full icon and 87 down to 75, and each pair here sits on the two sides of
    // one step.
    for (auto [percent, symbol] : std::vector<std::pair<std::int64_t, std::string>>{{88, "battery.100percent"},
                                                                                    {87, "battery.75percent"},
                                                                                    {63, "battery.75percent"},
                                                                                    {62, "battery.50percent"},
                                                                                    {38, "battery.50percent"},
                                                                                    {37, "battery.25percent"},
                                                                                    {13, "battery.25percent"},
                                                                                    {12, "battery.0percent"}})
        EXPECT_EQ(onBattery(percent).symbol(), symbol) << percent;
}

// The kernel's power-supply trees of real machines, read end to end.
TEST(MacBatteryStatusTest, TextsOfRealPowerSupplyTrees) {
    struct Case {
        const char* tree;
        std::string label, shortText;
        std::optional<std::string> detail;
        std::optional<std::int64_t> watts;
    };
    // The mouse tree expects the same result as the one without a battery: a battery that belongs
    // to an accessory must not pass for the machine's own. The discharging tree's 156 minutes
    // appear as "2:36" and as "2 hr, 36 min".
    for (const auto& c : std::vector<Case>{
             {"charging", "Battery 62%, Charging", "Full in 1:35", "Full in 1 hr, 35 min", 65},
             {"full", "Battery 100%, Charged", "Charged", std::nullopt, std::nullopt},
             {"discharging", "Battery 47%, On battery", "2:36 left", "2 hr, 36 min left", std::nullopt},
             {"no-battery", "On power adapter", "", std::nullopt, std::nullopt},
             {"mouse", "On power adapter", "", std::nullopt, std::nullopt},
         }) {
        platform::SysfsPowerSources sources(platform::testing::powerSupplyFixture(c.tree));
        auto status = MacBatteryStatus::current(sources, false);
        // Names the tree in the failures below, as the checks share one loop body.
        SCOPED_TRACE(c.tree);
        EXPECT_EQ(status.accessibilityLabel(), c.label);
        EXPECT_EQ(status.timeLeftText(english), c.shortText);
        EXPECT_EQ(status.timeLeftDetail(english), c.detail);
        EXPECT_EQ(status.adapterWatts, c.watts);
    }
}

}  // namespace
}  // namespace pellucor::kit
