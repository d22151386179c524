/*
 * Covers both stages of a read: turning property dictionaries and audio devices into plain
 * records, then merging those records into devices. The helpers source and reading build valid
 * input, and the cases vary it to show which property decides the result. The merge cases fix the
 * precedence between sources, the matching by name or id, and the final order.
 */
#include "kit/system/devices/connected_device_sources.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using namespace ConnectedDeviceSources;
using platform::PropertyDictionary;
using platform::PropertyValue;
using Part = ConnectedDevice::Part;
using Level = ConnectedDevice::Level;

// Describes an accessory at 3 of 4 that passes all checks; entries in more replace those of the
// same key or are added.
PropertyDictionary source(PropertyDictionary more) {
    PropertyDictionary description{{"Type", PropertyValue("Accessory Source")},
                                   {"Name", PropertyValue(" Pad\t")},
                                   {"Current Capacity", PropertyValue(std::int64_t{3})},
                                   {"Max Capacity", PropertyValue(std::int64_t{4})}};
    for (auto& [key, value] : more)
        description.insert_or_assign(key, value);
    return description;
}

TEST(ConnectedDeviceSourcesTest, BatteryReading) {
    auto reading = batteryReading(source({}));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->name, "Pad");
    EXPECT_EQ(reading->level, Level(75, false));
    EXPECT_EQ(reading->part, Part::main);
    EXPECT_TRUE(reading->isBluetooth);  // no transport said
    // A maximum of 0 still yields a reading, at 100 percent, so it must not be used as a divisor.
    EXPECT_EQ(batteryReading(source({{"Max Capacity", PropertyValue(std::int64_t{0})}}))->level.percent, 100);
    EXPECT_TRUE(batteryReading(source({{"Transport Type", PropertyValue("Bluetooth LE")}}))->isBluetooth);
    EXPECT_FALSE(batteryReading(source({{"Transport Type", PropertyValue("USB")}}))->isBluetooth);
    EXPECT_EQ(batteryReading(source({{"Part Identifier", PropertyValue("Right")}}))->part, Part::right);
    // The product ID is kept only beside vendor ID 0x4C; alone it is dropped, as another maker
    // could use the same number.
    EXPECT_EQ(batteryReading(source({{"Product ID", PropertyValue(std::int64_t{0x2014})}}))->appleProductID,
              std::nullopt);
    EXPECT_EQ(batteryReading(source({{"Product ID", PropertyValue(std::int64_t{0x2014})},
                                     {"Vendor ID", PropertyValue(std::int64_t{0x4C})}}))
                  ->appleProductID,
              0x2014);
    // Each of these rejects the whole reading: not present, another type, a name that is empty
    // once trimmed, and a capacity that is not an integer.
    for (const auto& bad : std::vector<PropertyDictionary>{
             source({{"Is Present", PropertyValue(false)}}),
             source({{"Type", PropertyValue("InternalBattery")}}),
             source({{"Name", PropertyValue("   ")}}),
             source({{"Current Capacity", PropertyValue(2.5)}}),
         })
        EXPECT_FALSE(batteryReading(bad));
}

TEST(ConnectedDeviceSourcesTest, AudioRoutesDropRepeats) {
    platform::AudioHardware audio;
    audio.add(platform::AudioHardware::transportBuiltIn, "MacBook Speakers", "BuiltInSpeakerDevice");
    audio.add(platform::AudioHardware::transportBluetooth, "Office AirPods", "A4-C3-F0-12-34-56:output");
    audio.add(platform::AudioHardware::transportBluetooth, "Office AirPods", "A4-C3-F0-12-34-56:input");
    audio.add(platform::AudioHardware::transportBluetoothLE, "Speaker", "not an address");
    audio.add(platform::AudioHardware::transportBluetoothLE, "Speaker", "still not");
    // The built-in device is left out. The address loses its suffix and takes colons, so output
    // and input become one route; the two speakers have no valid address and collapse by name.
    EXPECT_EQ(audioRoutes(audio), (std::vector<AudioRoute>{{"Office AirPods", "A4:C3:F0:12:34:56"}, {"Speaker", {}}}));
    audio.setFailing(true);
    EXPECT_TRUE(audioRoutes(audio).empty());
}

BatteryReading reading(std::string name, Part part, std::int64_t percent, bool bluetooth, bool charging = false) {
    return BatteryReading{std::move(name), part, Level(percent, charging), std::nullopt, std::nullopt, bluetooth};
}

TEST(ConnectedDeviceSourcesTest, MergeTable) {
    // Names match whatever their letter case, and the first reading of a part wins: left stays at
    // 80 although a later one says 10.
    auto buds = merge(
        {{"Office AirPods", "A4:C3:F0:12:34:56"}}, {},
        {reading("Office AirPods", Part::left, 80, true), reading("office airpods", Part::right, 70, true, true),
         reading("Office AirPods", Part::chargingCase, 40, true), reading("Office AirPods", Part::left, 10, true)});
    ASSERT_EQ(buds.size(), 1u);
    EXPECT_EQ(buds[0].id, "A4:C3:F0:12:34:56");
    EXPECT_EQ(buds[0].kind, ConnectedDeviceKind::airpods);
    EXPECT_EQ(buds[0].levels, (std::map<Part, Level>{{Part::left, Level(80, false)},
                                                     {Part::right, Level(70, true)},
                                                     {Part::chargingCase, Level(40, false)}}));

    auto mouse = merge({}, {{"AA:BB:CC:DD:EE:FF", "Travel Mouse", 55}}, {});
    EXPECT_EQ(mouse[0].levels, (std::map<Part, Level>{{Part::main, Level(55, false)}}));
    EXPECT_EQ(mouse[0].kind, ConnectedDeviceKind::mouse);
    // The registry's 55 percent fills the main part only when no battery reading does; here the
    // reading's 30 replaces it.
    mouse = merge({}, {{"AA:BB:CC:DD:EE:FF", "Travel Mouse", 55}}, {reading("Travel Mouse", Part::main, 30, true)});
    EXPECT_EQ(mouse[0].levels.at(Part::main).percent, 30);

    // A device known from its power source alone has no address, so its id is built from the
    // lower-cased name.
    EXPECT_EQ(merge({}, {}, {reading("Controller", Part::main, 50, false)})[0].id, "name:controller");
    EXPECT_TRUE(merge({}, {}, {reading("Controller", Part::main, 50, true)}).empty());

    // Two routes whose names differ only in case become one device with the first spelling,
    // despite their different addresses. The peripheral joins it through the equal id, although
    // its name differs.
    auto twins = merge({{"Headphones", "11:11:11:11:11:11"}, {"HEADPHONES", "22:22:22:22:22:22"}},
                       {{"11:11:11:11:11:11", "Other Name", 10}}, {});
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0].name, "Headphones");

    // Digits sort by value, so 9 comes before 10; comparing characters would put "10" first. A
    // peripheral without a percentage is kept, with no levels.
    auto sorted = merge({}, {{"b", "Keyboard 10", {}}, {"a", "Keyboard 9", {}}}, {});
    EXPECT_EQ(sorted[0].name, "Keyboard 9");
    EXPECT_TRUE(sorted[0].levels.empty());
}

}  // namespace
}  // namespace pellucor::kit
