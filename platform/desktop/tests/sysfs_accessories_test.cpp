#include "platform/desktop/sysfs_accessories.h"

#include <gtest/gtest.h>

#include "platform/desktop/tests/power_supply_fixture.h"

namespace pellucor::platform {
namespace {

std::string text(const DeviceRegistry& registry, DeviceRegistry::EntryID entry, const std::string& key) {
    const auto value = registry.property(entry, key);
    return value && value->asString() ? *value->asString() : "";
}

TEST(SysfsAccessoriesTest, BatteriesBelowBluetoothOrHidDevicesAreConnectedAccessories) {
    DeviceRegistry registry;
    const auto added = SysfsAccessories::add(registry, testing::powerSupplyFixture("mouse"));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(text(registry, added[0], "Product"), "Keyboard K380");
    EXPECT_EQ(text(registry, added[0], "Transport"), "Bluetooth");
    EXPECT_EQ(text(registry, added[0], "DeviceAddress"), "d4:5e:ec:11:22:33");
    ASSERT_TRUE(registry.property(added[0], "BatteryPercent")->asInteger());
    EXPECT_EQ(*registry.property(added[0], "BatteryPercent")->asInteger(), 80);
    EXPECT_EQ(text(registry, added[1], "Product"), "Wireless Mouse MX Master 3");
    EXPECT_EQ(text(registry, added[1], "Transport"), "USB");
    EXPECT_EQ(registry.matchingServices(SysfsAccessories::serviceClass)->size(), 2u);
    // A laptop's own battery and adapters are no accessories.
    EXPECT_TRUE(SysfsAccessories::add(registry, testing::powerSupplyFixture("charging")).empty());
    EXPECT_TRUE(SysfsAccessories::add(registry, "/nonexistent").empty());
}

}  // namespace
}  // namespace pellucor::platform
