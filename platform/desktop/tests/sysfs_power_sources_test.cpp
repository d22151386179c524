/*
 * Reads power-supply folders through SysfsPowerSources and checks the descriptions built from
 * them: internal batteries, accessories, the external adapter and time estimates. Fixtures cover
 * whole machines, while small trees written by the tests cover odd values. Two rules recur: a
 * value that cannot be read is left out, and a time that cannot be estimated is -1. Change notices
 * come from polling, so those tests drive a virtual main loop; the low-power switch is tested
 * last, through its notification.
 */
#include "platform/desktop/sysfs_power_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/tests/power_supply_fixture.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/tests/temporary_folder.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {
namespace {

using testing::powerSupplyFixture;

// Gives an empty dictionary unless there is exactly one description and it is a dictionary, so a
// missing or extra battery shows up as missing keys. It returns a copy, which lets callers pass a
// temporary snapshot.
PropertyDictionary onlyDescription(const std::optional<PowerSourcesSnapshot>& snapshot) {
    if (!snapshot || snapshot->descriptions.size() != 1 || !snapshot->descriptions[0]) return {};
    auto* dictionary = snapshot->descriptions[0]->asDictionary();
    return dictionary ? *dictionary : PropertyDictionary{};
}

// An absent key and a value of another type both give nullopt, which stays distinct from a real 0
// or -1.
std::optional<std::int64_t> integer(const PropertyDictionary& description, const std::string& key) {
    auto found = description.find(key);
    if (found == description.end() || !found->second.asInteger()) return std::nullopt;
    return *found->second.asInteger();
}

// Keeps false apart from absent: a key that is missing does not equal false in the checks below.
std::optional<bool> boolean(const PropertyDictionary& description, const std::string& key) {
    auto found = description.find(key);
    if (found == description.end() || !found->second.asBool()) return std::nullopt;
    return *found->second.asBool();
}

TEST(SysfsPowerSourcesTest, ChargingLaptopEstimatesTimeToFullFromEnergyAndPower) {
    SysfsPowerSources sources(powerSupplyFixture("charging"));
    auto snapshot = sources.copyInfo();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->providingType, std::optional<std::string>("AC Power"));
    auto battery = onlyDescription(snapshot);
    EXPECT_EQ(battery.at("Type").asString() ? *battery.at("Type").asString() : "", "InternalBattery");
    EXPECT_EQ(boolean(battery, "Is Present"), true);
    EXPECT_EQ(boolean(battery, "Is Charging"), true);
    // 31 of 50 Wh is 62 percent. The 19 Wh left at 12 W take 19 / 12 hours, the 95 minutes
    // expected below.
    EXPECT_EQ(integer(battery, "Current Capacity"), 62);
    EXPECT_EQ(integer(battery, "Max Capacity"), 100);
    // (50 − 31) Wh at 12 W.
    EXPECT_EQ(integer(battery, "Time to Full Charge"), 95);
    // The USB-C supply knows its rating (20 V × 3.25 A); the mains one does not.
    auto adapter = sources.externalPowerAdapterDetails();
    ASSERT_TRUE(adapter && adapter->asDictionary());
    EXPECT_EQ(integer(*adapter->asDictionary(), "Watts"), 65);
    // The internal battery must not show up a second time among the accessories.
    EXPECT_TRUE(sources.copyAccessories()->descriptions.empty());
}

// The machine holds 47 of 70 Wh: one internal battery of their sum, charging
// while one charges, filling the 23 Wh left at the 10 W they take.
TEST(SysfsPowerSourcesTest, TwoBatteriesReadAsOneOfTheirSum) {
    SysfsPowerSources sources(powerSupplyFixture("two-batteries"));
    auto battery = onlyDescription(sources.copyInfo());
    EXPECT_EQ(boolean(battery, "Is Present"), true);
    EXPECT_EQ(boolean(battery, "Is Charging"), true);
    // 47 / 70 is 67.1 percent, given as 67; 23 Wh at 10 W is 2.3 hours, or 138 minutes.
    EXPECT_EQ(integer(battery, "Current Capacity"), 67);
    EXPECT_EQ(integer(battery, "Time to Full Charge"), 138);

    // Discharging both: 47 Wh at 10 W; without energy files, the mean charge.
    testing::TemporaryFolder root;
    std::filesystem::copy(powerSupplyFixture("two-batteries"), root.path(), std::filesystem::copy_options::recursive);
    // With mains off and BAT0 switched over, both packs discharge, so the estimate turns from time
    // to full into time to empty: 47 Wh at 10 W is 4.7 hours, or 282 minutes.
    std::ofstream(root / "AC/online") << "0\n";
    std::ofstream(root / "BAT0/status") << "Discharging\n";
    battery = onlyDescription(SysfsPowerSources(root.path()).copyInfo());
    EXPECT_EQ(integer(battery, "Current Capacity"), 67);
    EXPECT_EQ(integer(battery, "Time to Empty"), 282);
    // One pack without its stored energy spoils the sum for both, so the charge becomes the mean
    // of the two percentages: 90 (45 of 50) and 10 (2 of 20) give 50. No time can be worked out
    // from that, hence -1.
    std::filesystem::remove(root / "BAT1/energy_now");
    battery = onlyDescription(SysfsPowerSources(root.path()).copyInfo());
    EXPECT_EQ(integer(battery, "Current Capacity"), 50);
    EXPECT_EQ(integer(battery, "Time to Empty"), -1);
}

TEST(SysfsPowerSourcesTest, FullDischargingAndNoBatteryTrees) {
    SysfsPowerSources full(powerSupplyFixture("full"));
    auto charged = onlyDescription(full.copyInfo());
    EXPECT_EQ(boolean(charged, "Is Charged"), true);
    EXPECT_EQ(integer(charged, "Current Capacity"), 100);
    ASSERT_TRUE(full.externalPowerAdapterDetails());
    // The adapter is reported, but a rating it does not give is an absent key, not 0 watts.
    EXPECT_FALSE(integer(*full.externalPowerAdapterDetails()->asDictionary(), "Watts"));

    SysfsPowerSources discharging(powerSupplyFixture("discharging"));
    auto snapshot = discharging.copyInfo();
    EXPECT_EQ(snapshot->providingType, std::optional<std::string>("Battery Power"));
    EXPECT_EQ(integer(onlyDescription(snapshot), "Time to Empty"), 156);
    // On battery power there is no adapter to describe.
    EXPECT_FALSE(discharging.externalPowerAdapterDetails());

    SysfsPowerSources desktop(powerSupplyFixture("no-battery"));
    // A folder that exists but holds no battery gives a snapshot with an empty list and no
    // providing type; a folder that does not exist gives no snapshot at all.
    ASSERT_TRUE(desktop.copyInfo());
    EXPECT_TRUE(desktop.copyInfo()->descriptions.empty());
    EXPECT_FALSE(desktop.copyInfo()->providingType);
    EXPECT_FALSE(SysfsPowerSources("/nonexistent/power_supply").copyInfo());
}

TEST(SysfsPowerSourcesTest, HidBatteriesAreAccessoriesWithTheirTransport) {
    SysfsPowerSources sources(powerSupplyFixture("mouse"));
    // Batteries of wireless devices do not count as power sources of the machine; they appear only
    // through copyAccessories.
    EXPECT_TRUE(sources.copyInfo()->descriptions.empty());
    auto accessories = sources.copyAccessories();
    ASSERT_TRUE(accessories);
    ASSERT_EQ(accessories->descriptions.size(), 2u);
    const auto& keyboard = *accessories->descriptions[0]->asDictionary();
    const auto& mouse = *accessories->descriptions[1]->asDictionary();
    EXPECT_EQ(*keyboard.at("Name").asString(), "Keyboard K380");
    EXPECT_EQ(*keyboard.at("Transport Type").asString(), "Bluetooth");
    EXPECT_EQ(integer(keyboard, "Current Capacity"), 80);
    EXPECT_EQ(*mouse.at("Name").asString(), "Wireless Mouse MX Master 3");
    EXPECT_EQ(*mouse.at("Transport Type").asString(), "USB");
    EXPECT_EQ(integer(mouse, "Current Capacity"), 55);
}

// Replaces the whole file and adds no newline. Empty text leaves an empty file, not a missing one.
void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(SysfsPowerSourcesTest, GarbageValuesAreLeftOutNotReadAsZero) {
    testing::TemporaryFolder root;
    std::filesystem::create_directories(root / "BAT0");
    write(root / "BAT0/type", "Battery\n");
    write(root / "BAT0/status", "Discharging\n");
    // In minutes, nullopt means the key is absent and -1 that it is there without an estimate.
    // Energy and power are in millionths: 20000000 is 20 Wh, which at 10 W lasts 120 minutes. The
    // sign of the power is ignored, as the row with -10000000 shows.
    struct Case {
        std::string capacity, energyNow, powerNow;
        std::optional<std::int64_t> percent, minutes;
        // In seconds, and preferred to the computed time when it is above zero: 10 Wh at 10 W
        // would give 60 minutes, but "1800" gives 30.
        std::string timeToEmpty = "";
    };
    for (const auto& c : std::vector<Case>{
             {"abc", "", "", std::nullopt, std::nullopt},
             {"99999999999999999999999", "", "", std::nullopt, std::nullopt},
             {"-3", "", "", std::nullopt, std::nullopt},
             {"40x", "", "", std::nullopt, std::nullopt},
             {"150", "", "", 100, -1},  // past full is full
             {"40", "20000000", "0", 40, -1},
             {"40", "20000000", "1", 40, -1},  // 20 Wh at 1 µW: centuries, not a time
             {"40", "20000000", "-10000000", 40, 120},
             {"40", "10000000", "10000000", 40, 60, "0"},  // the kernel's 0 is no estimate
             {"40", "10000000", "10000000", 40, 30, "1800"},
         }) {
        // All four files are written for each row, so no value survives from the row before.
        write(root / "BAT0/capacity", c.capacity);
        write(root / "BAT0/energy_now", c.energyNow);
        write(root / "BAT0/power_now", c.powerNow);
        write(root / "BAT0/time_to_empty_now", c.timeToEmpty);
        auto battery = onlyDescription(SysfsPowerSources(root.path()).copyInfo());
        SCOPED_TRACE(c.capacity + " " + c.powerNow);
        EXPECT_EQ(integer(battery, "Current Capacity"), c.percent);
        // A battery whose charge cannot be read is still described, with Is Present set to false.
        EXPECT_EQ(boolean(battery, "Is Present"), c.percent.has_value());
        EXPECT_EQ(integer(battery, "Time to Empty"), c.minutes);
    }
}

TEST(SysfsPowerSourcesTest, AFifoInPlaceOfAValueReadsAsAbsentWithoutBlocking) {
    testing::TemporaryFolder root;
    std::filesystem::copy(powerSupplyFixture("discharging"), root.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "BAT0/capacity");
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo((root / "BAT0/capacity").c_str(), 0644), 0);
    SysfsPowerSources sources(root.path());
    // The charge still comes from the stored energy.
    EXPECT_TRUE(integer(onlyDescription(sources.copyInfo()), "Current Capacity"));
    VirtualMainLoop loop;
    // The poll behind change notices reads the folder as well, so it is run past the FIFO too;
    // reaching the end of the test is the check.
    auto subscription = sources.notifyOnChange([] {});
    loop.advance(SysfsPowerSources::kPollInterval * 2);
}

TEST(SysfsPowerSourcesTest, AnAdapterRatingBelowHalfAWattIsNoRating) {
    testing::TemporaryFolder root;
    std::filesystem::create_directories(root / "USBC0");
    write(root / "USBC0/type", "USB\n");
    write(root / "USBC0/online", "1\n");
    write(root / "USBC0/voltage_max", "20000000\n");
    // At 20 V, 3.25 A is 65 W. 25000 µA is exactly 0.5 W and rounds up to 1, while 24000 µA is
    // 0.48 W and would round to 0, so the key is left out.
    for (const auto& [microamps, watts] : std::vector<std::pair<std::string, std::optional<std::int64_t>>>{
             {"3250000", 65}, {"25000", 1}, {"24000", std::nullopt}, {"3", std::nullopt}}) {
        write(root / "USBC0/current_max", microamps + "\n");
        auto adapter = SysfsPowerSources(root.path()).externalPowerAdapterDetails();
        SCOPED_TRACE(microamps);
        // The adapter itself is still reported in the rows without a rating.
        ASSERT_TRUE(adapter && adapter->asDictionary());
        EXPECT_EQ(integer(*adapter->asDictionary(), "Watts"), watts);
    }
}

TEST(SysfsPowerSourcesTest, ChangeNoticePollsTheFolder) {
    testing::TemporaryFolder root;
    std::filesystem::create_directories(root / "BAT0");
    write(root / "BAT0/type", "Battery\n");
    write(root / "BAT0/capacity", "50\n");
    // Polling runs on this loop's virtual time, so advance passes whole intervals without real
    // waiting.
    VirtualMainLoop loop;
    SysfsPowerSources sources(root.path());
    int changes = 0;
    auto subscription = sources.notifyOnChange([&] { ++changes; });
    ASSERT_TRUE(subscription);
    // The state at subscription is the baseline; polls that find it unchanged stay silent.
    loop.advance(SysfsPowerSources::kPollInterval * 3);
    EXPECT_EQ(changes, 0);
    write(root / "BAT0/capacity", "49\n");
    loop.advance(SysfsPowerSources::kPollInterval * 3);
    // Three intervals pass but only one notice comes, because each poll compares with the last
    // state seen, not with the first.
    EXPECT_EQ(changes, 1);
    // A battery that gives only its level changes with it.
    write(root / "BAT0/capacity_level", "Low\n");
    loop.advance(SysfsPowerSources::kPollInterval * 3);
    EXPECT_EQ(changes, 2);
    subscription->cancel();
    // Written after cancel, so this change must go unreported and the count stays at 2.
    write(root / "BAT0/capacity", "48\n");
    loop.advance(SysfsPowerSources::kPollInterval * 3);
    EXPECT_EQ(changes, 2);
}

TEST(LowPowerModeTest, PostsOnlyOnChange) {
    int posts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(kPowerStateDidChangeNotification, nullptr,
                                                                 [&](const Notification&) { ++posts; });
    // Turning it on twice posts once and turning it off posts once, which makes the 2 expected
    // below. This relies on the mode being off at the start, and the last call leaves it off
    // again.
    LowPowerMode::setEnabled(true);
    LowPowerMode::setEnabled(true);
    EXPECT_TRUE(LowPowerMode::isEnabled());
    LowPowerMode::setEnabled(false);
    EXPECT_EQ(posts, 2);
    // The observer holds a reference to the local posts, so it has to be removed before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace pellucor::platform
