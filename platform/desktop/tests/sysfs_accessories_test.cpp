/*
 * Checks how batteries of wireless devices in a power-supply folder become entries in a
 * DeviceRegistry. SysfsAccessories adds its entries when built, adjusts them on refresh and takes
 * them away when destroyed, so scopes matter in these tests. The last test reads the same folder
 * through SysfsPowerSources too and expects the same charge from both.
 */
#include "platform/desktop/sysfs_accessories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/sysfs_power_sources.h"
#include "platform/desktop/tests/power_supply_fixture.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform {
namespace {

// A missing property and one that is not a string both read as "", so a comparison with a
// non-empty text checks presence and type as well.
std::string text(const DeviceRegistry& registry, DeviceRegistry::EntryID entry, const std::string& key) {
    const auto value = registry.property(entry, key);
    return value && value->asString() ? *value->asString() : "";
}

TEST(SysfsAccessoriesTest, BatteriesBelowBluetoothOrHidDevicesAreConnectedAccessories) {
    DeviceRegistry registry;
    SysfsAccessories accessories(registry, testing::powerSupplyFixture("mouse"));
    const auto added = accessories.entries();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(text(registry, added[0], "Product"), "Keyboard K380");
    EXPECT_EQ(text(registry, added[0], "Transport"), "Bluetooth");
    EXPECT_EQ(text(registry, added[0], "DeviceAddress"), "d4:5e:ec:11:22:33");
    // Asserted first because the next line dereferences the integer.
    ASSERT_TRUE(registry.property(added[0], "BatteryPercent")->asInteger());
    EXPECT_EQ(*registry.property(added[0], "BatteryPercent")->asInteger(), 80);
    EXPECT_EQ(text(registry, added[1], "Product"), "Wireless Mouse MX Master 3");
    EXPECT_EQ(text(registry, added[1], "Transport"), "USB");
    // A laptop's own battery and adapters are no accessories.
    EXPECT_TRUE(SysfsAccessories(registry, testing::powerSupplyFixture("charging")).entries().empty());
    EXPECT_TRUE(SysfsAccessories(registry, "/nonexistent").entries().empty());
    // The two temporaries above used this same registry; the count of 2 shows they left nothing in
    // it.
    EXPECT_EQ(registry.matchingServices(SysfsAccessories::serviceClass)->size(), 2u);
}

TEST(SysfsAccessoriesTest, ARefreshFollowsTheFolder) {
    testing::TemporaryFolder root;
    // The test edits its own copy, not the shared fixture. copy_symlinks keeps links as links
    // instead of copying what they point to.
    std::filesystem::copy(testing::powerSupplyFixture("mouse"), root.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    DeviceRegistry registry;
    std::vector<std::pair<std::string, bool>> changes;
    // The watch is set before the accessories exist, so their first two entries are counted. A
    // removal is recorded with an empty name.
    auto watch = registry.watch([&](DeviceRegistry::EntryID entry, const std::string&, bool added) {
        changes.emplace_back(added ? text(registry, entry, "Product") : "", added);
    });
    {
        SysfsAccessories accessories(registry, root.path());
        // Entry ids are compared below: the same id means the entry was kept, a different one that
        // it was replaced.
        const auto mouse = accessories.entries()[1];
        // The keyboard goes; the mouse, unchanged, keeps its entry.
        std::filesystem::remove_all(root / "hid-d4:5e:ec:11:22:33-battery");
        accessories.refresh();
        ASSERT_EQ(accessories.entries().size(), 1u);
        EXPECT_EQ(accessories.entries()[0], mouse);
        // A new charge is a new entry.
        std::ofstream(root / "hidpp_battery_0/capacity") << "54\n";
        accessories.refresh();
        ASSERT_EQ(accessories.entries().size(), 1u);
        EXPECT_NE(accessories.entries()[0], mouse);
        EXPECT_EQ(*registry.property(accessories.entries()[0], "BatteryPercent")->asInteger(), 54);
    }
    // Leaving the block destroyed the accessories, and their remaining entry went with them.
    EXPECT_EQ(registry.matchingServices(SysfsAccessories::serviceClass)->size(), 0u);
    EXPECT_EQ(changes.size(), 6u);  // two in, keyboard out, mouse out and in, mouse out at the end
}

// An accessory may give only a coarse level, a controller a charge past 100:
// both still have a charge, in the registry and among the power sources.
TEST(SysfsAccessoriesTest, ALevelAloneOrAChargePastFullStillReads) {
    testing::TemporaryFolder root;
    std::filesystem::copy(testing::powerSupplyFixture("mouse") + "/hidpp_battery_0", root / "hidpp_battery_0",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    // An empty string makes an empty file, which counts as no value. A level maps to a fixed
    // percentage only when there is no number: "57" with "Low" gives 57, not 10. "101" is cut to
    // 100, and "Unknown" gives no percentage at all.
    struct Case {
        std::string capacity, level;
        std::optional<std::int64_t> percent;
    };
    const Case cases[] = {
        {"", "Critical", 5},           {"", "Low", 10},  {"", "Normal", 55}, {"", "High", 70}, {"", "Full", 100},
        {"", "Unknown", std::nullopt}, {"101", "", 100}, {"57", "Low", 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity + "/" + c.level);
        // Both files are overwritten for every case, so nothing carries over from the one before.
        std::ofstream(root / "hidpp_battery_0/capacity") << c.capacity;
        std::ofstream(root / "hidpp_battery_0/capacity_level") << c.level;
        DeviceRegistry registry;
        SysfsAccessories accessories(registry, root.path());
        // Holds for "Unknown" too: a battery without a known charge is still listed, just without
        // the property.
        ASSERT_EQ(accessories.entries().size(), 1u);
        const auto percent = registry.property(accessories.entries()[0], "BatteryPercent");
        // Takes a pointer so that an absent property, passed as null, and one of another type both
        // become nullopt.
        auto integer = [](const PropertyValue* value) {
            return value && value->asInteger() ? std::optional(*value->asInteger()) : std::nullopt;
        };
        EXPECT_EQ(integer(percent ? &*percent : nullptr), c.percent);
        const auto sources = SysfsPowerSources(root.path()).copyAccessories();
        ASSERT_TRUE(sources && sources->descriptions.size() == 1);
        const auto& description = *sources->descriptions[0]->asDictionary();
        const auto capacity = description.find("Current Capacity");
        EXPECT_EQ(integer(capacity != description.end() ? &capacity->second : nullptr), c.percent);
    }
}

}  // namespace
}  // namespace pellucor::platform
