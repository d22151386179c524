/*
 * Checks how accessories are found in the device registry. Two rules turn a node's properties into
 * an accessory: a lenient one for management services and a stricter one for HID devices.
 * Accessories with the same id are combined, and the HID devices are joined with the management
 * accessories so that one known to both appears once. The early tests take these steps singly; the
 * last runs read() over a small node tree and sees them together.
 */
#include "kit/system/batteries/accessory_registry.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using platform::DeviceRegistry;
using platform::PropertyDictionary;
using platform::PropertyValue;

// Makes a Bluetooth accessory; by default it has no address or percent, and its name counts as
// real.
RegistryAccessory named(std::string id, std::string name, std::optional<std::string> address = {},
                        std::optional<std::int64_t> percent = {}, bool isNamed = true) {
    return RegistryAccessory(std::move(id), std::move(name), isNamed, std::move(address), percent, true);
}

TEST(AccessoryRegistryTest, ManagementRule) {
    using AccessoryRegistry::accessory;
    EXPECT_FALSE(accessory({{"Built-In", PropertyValue(true)}, {"BatteryPercent", PropertyValue(std::int64_t{50})}}));
    // With neither a usable name nor a charge the node is refused; the next one shows that a
    // charge alone is enough.
    EXPECT_FALSE(accessory({{"Product", PropertyValue("  ")}}));
    auto usb = accessory({{"BatteryPercent", PropertyValue(std::int64_t{40})}, {"Transport", PropertyValue("USB")}});
    ASSERT_TRUE(usb);
    // The name is a substitute, so it is marked as not named, and the id is built from it in lower
    // case.
    EXPECT_EQ(*usb, RegistryAccessory("name:accessory", "Accessory", false, std::nullopt, 40, false));
    // No transport counts as Bluetooth, which also changes the substitute name; 140 is cut to 100.
    auto unnamed = accessory({{"BatteryPercent", PropertyValue(std::int64_t{140})}});
    EXPECT_EQ(unnamed->name, "Bluetooth Device");
    EXPECT_TRUE(unnamed->isBluetooth);
    EXPECT_EQ(unnamed->percent, 100);
    EXPECT_TRUE(accessory({{"Product", PropertyValue("Pad")}, {"Transport", PropertyValue("BTLE")}})->isBluetooth);
    auto addressed = accessory({{"Product", PropertyValue(" Magic Mouse\n")},
                                {"DeviceAddress", PropertyValue("aa-bb-cc-dd-ee-ff")},
                                {"SerialNumber", PropertyValue("C02X")}});
    EXPECT_EQ(addressed->id, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(addressed->name, "Magic Mouse");
    // The id comes from the address, then the serial number, then the name. Five groups make no
    // address, so the trimmed serial number is next.
    auto fiveGroups = accessory({{"Product", PropertyValue("Magic Mouse")},
                                 {"DeviceAddress", PropertyValue("aa-bb-cc-dd-ee")},
                                 {"SerialNumber", PropertyValue(" C02X\t")}});
    EXPECT_EQ(fiveGroups->address, std::nullopt);
    EXPECT_EQ(fiveGroups->id, "serial:C02X");
}

TEST(AccessoryRegistryTest, HidRule) {
    PropertyDictionary mouse{{"Product", PropertyValue("Travel Mouse")},
                             {"Transport", PropertyValue("Bluetooth")},
                             {"PrimaryUsagePage", PropertyValue(std::int64_t{1})},
                             {"PrimaryUsage", PropertyValue(std::int64_t{2})}};
    auto accepted = AccessoryRegistry::device(mouse);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->id, "name:travel mouse");
    // Tries the accepted mouse with one property replaced, or removed when `value` is none, so a
    // refusal can have only that cause.
    auto changed = [&](const char* key, std::optional<PropertyValue> value) {
        auto properties = mouse;
        if (value)
            properties.insert_or_assign(key, *value);
        else
            properties.erase(key);
        return AccessoryRegistry::device(properties).has_value();
    };
    EXPECT_FALSE(changed("PrimaryUsagePage", PropertyValue(std::int64_t{12})));
    EXPECT_FALSE(changed("Transport", PropertyValue("USB")));
    EXPECT_FALSE(changed("PrimaryUsagePage", std::nullopt));
    EXPECT_FALSE(changed("PrimaryUsage", PropertyValue(std::int64_t{3})));
    EXPECT_FALSE(changed("Product", std::nullopt));
    // Page 13 passes although the usage is still 2; on page 1 the usage matters, as 3 was refused
    // above.
    EXPECT_TRUE(changed("PrimaryUsagePage", PropertyValue(std::int64_t{13})));
    EXPECT_TRUE(changed("Transport", PropertyValue("btle")));
}

TEST(AccessoryRegistryTest, CombineAndAdding) {
    // Three entries with one id. The unnamed first takes the name and the 55 from the second; the
    // third comes too late to change either.
    auto combined = AccessoryRegistry::combine(
        {named("AA:BB:CC:DD:EE:FF", "Bluetooth Device", "AA:BB:CC:DD:EE:FF", std::nullopt, false),
         named("AA:BB:CC:DD:EE:FF", "Magic Mouse", "AA:BB:CC:DD:EE:FF", 55),
         named("AA:BB:CC:DD:EE:FF", "Other", "AA:BB:CC:DD:EE:FF", 10)});
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_EQ(combined[0].name, "Magic Mouse");
    EXPECT_TRUE(combined[0].isNamed);
    EXPECT_EQ(combined[0].percent, 55);

    // The same name in another case: the management accessory wins.
    auto merged = AccessoryRegistry::adding({named("11:22:33:44:55:66", "MAGIC MOUSE", "11:22:33:44:55:66", 80)},
                                            {named("AA:BB:CC:DD:EE:FF", "Magic Mouse", "AA:BB:CC:DD:EE:FF")});
    ASSERT_EQ(merged.size(), 1u);
    // The management entry has no percent, and the device's 80 is not copied into it.
    EXPECT_EQ(merged[0].percent, std::nullopt);

    // An unnamed, address-less accessory takes the first unmatched name.
    merged = AccessoryRegistry::adding({named("name:travel keyboard", "Travel Keyboard")},
                                       {named("name:bluetooth device", "Bluetooth Device", std::nullopt, 30, false)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].name, "Travel Keyboard");
    EXPECT_TRUE(merged[0].isNamed);
    EXPECT_EQ(merged[0].percent, 30);
    // The id is not rebuilt from the borrowed name.
    EXPECT_EQ(merged[0].id, "name:bluetooth device");
}

TEST(AccessoryRegistryTest, ReadsTheRegistrySortedById) {
    DeviceRegistry registry;
    auto hub = registry.add("IOUSBHostDevice", {{"Product", PropertyValue("Magic Mouse")}});
    // The blank product must be skipped, so that the search for a name goes on to the hub above.
    auto middle = registry.add("IOService", {{"Product", PropertyValue(" ")}}, hub);
    registry.add(AccessoryRegistry::serviceClass,
                 {{"SerialNumber", PropertyValue("Z9")}, {"BatteryPercent", PropertyValue(std::int64_t{70})}}, middle);
    registry.add(AccessoryRegistry::serviceClass, {{"Product", PropertyValue("Keyboard")},
                                                   {"Built-In", PropertyValue(true)},
                                                   {"BatteryPercent", PropertyValue(std::int64_t{90})}});
    // No usage is given: page 13 is accepted without one.
    registry.add(AccessoryRegistry::deviceClass, {{"Product", PropertyValue("Pad")},
                                                  {"Transport", PropertyValue("Bluetooth")},
                                                  {"DeviceAddress", PropertyValue("01:02:03:04:05:06")},
                                                  {"PrimaryUsagePage", PropertyValue(std::int64_t{13})}});
    registry.add(AccessoryRegistry::deviceClass, {{"Product", PropertyValue("Gamepad")},
                                                  {"Transport", PropertyValue("Bluetooth")},
                                                  {"PrimaryUsagePage", PropertyValue(std::int64_t{1})},
                                                  {"PrimaryUsage", PropertyValue(std::int64_t{5})}});
    // Four candidates give three results, as the built-in keyboard is left out. The ids sort as
    // text, so the address, starting with a digit, comes before `name:` and `serial:`.
    auto list = AccessoryRegistry::read(registry);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "01:02:03:04:05:06");
    EXPECT_EQ(list[1].id, "name:gamepad");
    EXPECT_EQ(list[2].id, "serial:Z9");
    EXPECT_EQ(list[2].name, "Magic Mouse");  // from the grandparent
    EXPECT_TRUE(list[2].isNamed);
    // A failed lookup ends in an empty list, not in an error.
    registry.setMatchingFails(true);
    EXPECT_TRUE(AccessoryRegistry::read(registry).empty());
}

}  // namespace
}  // namespace pellucor::kit
