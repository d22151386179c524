/*
 * Checks how accessory batteries are gathered: a power source description becomes a ListReading or
 * is refused, readings are merged with registry devices and the names of connected audio devices,
 * and a whole read runs over simulated hardware. The first two steps are tested on hand-made
 * values, so a failure there points at one rule. The last test joins the registry, the audio list
 * and a power supply tree, and shows what happens when the audio list fails.
 */
#include "kit/system/batteries/accessory_battery_reader.h"

#include <gtest/gtest.h>

#include "fake_power_sources.h"
#include "platform/desktop/sysfs_power_sources.h"
#include "platform/desktop/tests/power_supply_fixture.h"

namespace pellucor::kit {
namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;
using Reader = AccessoryBatteryReader;
using Reading = Reader::ListReading;
using Part = AccessoryBattery::Part;
using Role = Part::Role;

// A valid accessory source at 45, with `more` laid over it. Plain insert would not do: it keeps
// the default when a case replaces a key.
PropertyValue source(PropertyDictionary more) {
    PropertyDictionary description{{"Type", PropertyValue("Accessory Source")},
                                   {"Name", PropertyValue("Pad")},
                                   {"Current Capacity", PropertyValue(std::int64_t{45})}};
    for (auto& [key, value] : more)
        description.insert_or_assign(key, value);
    return PropertyValue(description);
}

TEST(AccessoryBatteryReaderTest, OnePowerSource) {
    EXPECT_FALSE(Reading::from(source({{"Type", PropertyValue("InternalBattery")}})));
    EXPECT_FALSE(Reading::from(source({{"Is Present", PropertyValue(false)}})));
    // Only a boolean false means absent; the integer 0 does not count as one.
    EXPECT_TRUE(Reading::from(source({{"Is Present", PropertyValue(std::int64_t{0})}})));
    EXPECT_FALSE(Reading::from(source({{"Name", PropertyValue("")}})));
    EXPECT_FALSE(Reading::from(source({{"Current Capacity", PropertyValue("45")}})));
    EXPECT_FALSE(Reading::from(PropertyValue("not a dictionary")));

    struct Case {
        PropertyDictionary more;
        std::int64_t percent;
    };
    // The capacity is scaled to its maximum: 45 of 50 gives 90, and without a maximum 45 stays 45.
    // A maximum of 0 must not be divided by; it gives 100 for a capacity of 7. The two extreme
    // capacities must end at the limits, 100 and 0, without overflowing on the way.
    for (const auto& c : std::vector<Case>{
             {{{"Max Capacity", PropertyValue(std::int64_t{50})}}, 90},
             {{{"Current Capacity", PropertyValue(std::int64_t{7})}, {"Max Capacity", PropertyValue(std::int64_t{0})}},
              100},
             {{}, 45},
             {{{"Current Capacity", PropertyValue(INT64_MAX)}}, 100},
             {{{"Current Capacity", PropertyValue(INT64_MIN)}}, 0},
         })
        EXPECT_EQ(Reading::from(source(c.more))->percent, c.percent);

    EXPECT_EQ(Reading::from(source({{"Part Identifier", PropertyValue("Left")}}))->part, Reading::Part::left);
    EXPECT_EQ(Reading::from(source({{"Part Identifier", PropertyValue("Both")}}))->part, Reading::Part::single);
    EXPECT_EQ(Reading::from(source({{"Part Identifier", PropertyValue("case")}}))->part, Reading::Part::chargingCase);
    EXPECT_TRUE(Reading::from(source({{"Transport Type", PropertyValue("bluetooth")}}))->isBluetooth);
    EXPECT_FALSE(Reading::from(source({{"Transport Type", PropertyValue("USB")}}))->isBluetooth);
    // The transport is compared as a whole, not as a prefix: lower case passes, the longer
    // `Bluetooth LE` does not.
    EXPECT_FALSE(Reading::from(source({{"Transport Type", PropertyValue("Bluetooth LE")}}))->isBluetooth);
}

Reading reading(std::string name, Reading::Part part, std::int64_t percent, bool bluetooth = true,
                bool charging = false) {
    return Reading{std::move(name), part, percent, charging, std::nullopt, bluetooth};
}

TEST(AccessoryBatteryReaderTest, MergeTable) {
    // A Bluetooth source counts only while something of its name is connected.
    EXPECT_TRUE(Reader::merge({reading("AirPods Pro", Reading::Part::left, 80)}, {}, {}).empty());
    EXPECT_EQ(Reader::merge({reading("AirPods Pro", Reading::Part::left, 80, false)}, {}, {}).size(), 1u);

    // Four readings of one name become one accessory. The first left reading, 80, stays and the
    // later 10 is dropped; the parts come out as left, right, case although the case was given
    // first. With no device to give an address, the name serves as the id.
    auto buds = Reader::merge(
        {reading("AirPods Pro", Reading::Part::chargingCase, 40),
         reading("AirPods Pro", Reading::Part::left, 80, true, true), reading("AirPods Pro", Reading::Part::right, 60),
         reading("AirPods Pro", Reading::Part::left, 10)},
        {}, {"airpods pro"});
    ASSERT_EQ(buds.size(), 1u);
    EXPECT_EQ(buds[0], AccessoryBattery("AirPods Pro", "AirPods Pro", AccessoryBatteryKind::airpodsPro,
                                        {Part(Role::left, 80, true), Part(Role::right, 60, false),
                                         Part(Role::chargingCase, 40, false)}));

    // The names match despite their case. The device gives the id and the spelling, the power
    // source gives the charge: 50, not 55.
    auto mouse = Reader::merge({reading("magic mouse", Reading::Part::single, 50, false)},
                               {{"Magic Mouse", "AA:BB:CC:DD:EE:FF", 55}}, {});
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse[0], AccessoryBattery("AA:BB:CC:DD:EE:FF", "Magic Mouse", AccessoryBatteryKind::magicMouse,
                                         {Part(Role::main, 50, false)}));

    // Without addresses both get the id `Keyboard`, so they count as one and the first, at 30, is
    // kept.
    auto twins = Reader::merge({}, {{"Keyboard", std::nullopt, 30}, {"Keyboard", std::nullopt, 90}}, {});
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0].id, "Keyboard");
    EXPECT_EQ(twins[0].parts[0].percent, 30);

    // Digits compare as numbers and case is ignored, so 9 comes before 10; byte order would put
    // `Keyboard 10` first.
    auto sorted = Reader::merge({}, {{"Keyboard 10", std::nullopt, 30}, {"keyboard 9", std::nullopt, 90}}, {});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].name, "keyboard 9");
}

TEST(AccessoryBatteryReaderTest, ReadsTheSimulatedMac) {
    platform::DeviceRegistry registry;
    registry.add("AppleDeviceManagementHIDEventService", {{"Product", PropertyValue("Magic Trackpad")},
                                                          {"BatteryPercent", PropertyValue(std::int64_t{64})},
                                                          {"DeviceAddress", PropertyValue("01-02-03-04-05-06")}});
    platform::AudioHardware audio;
    audio.add(platform::AudioHardware::transportBuiltIn, "MacBook Speakers", "BuiltInSpeakerDevice");
    // This name is what lets the tree's Bluetooth keyboard through the merge.
    audio.add(platform::AudioHardware::transportBluetoothLE, "Keyboard K380", "D4-5E-EC-11-22-33:output");
    EXPECT_EQ(Reader::bluetoothAudioNames(audio), std::set<std::string>{"Keyboard K380"});

    // The wireless mouse's tree: a USB receiver and a Bluetooth keyboard.
    auto sources = std::make_shared<platform::SysfsPowerSources>(platform::testing::powerSupplyFixture("mouse"));
    auto batteries = Reader::read({sources, &registry, &audio});
    ASSERT_EQ(batteries.size(), 3u);
    EXPECT_EQ(batteries[0].name, "Keyboard K380");
    EXPECT_EQ(batteries[0].kind, AccessoryBatteryKind::keyboard);
    EXPECT_EQ(batteries[1].id, "01:02:03:04:05:06");
    EXPECT_EQ(batteries[2].name, "Wireless Mouse MX Master 3");
    EXPECT_EQ(batteries[2].kind, AccessoryBatteryKind::mouse);
    EXPECT_EQ(batteries[2].parts, std::vector<Part>{Part(Role::main, 55, false)});

    // A failed audio query gives no connected names. The trackpad comes from the registry and the
    // mouse over USB, so neither needs one.
    audio.setFailing(true);
    batteries = Reader::read({sources, &registry, &audio});
    EXPECT_EQ(batteries.size(), 2u);  // the keyboard is no longer believed
}

}  // namespace
}  // namespace pellucor::kit
