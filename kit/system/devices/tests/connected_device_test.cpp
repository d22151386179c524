/*
 * Fixes the rules that turn names, categories and product IDs into a device kind, and those that
 * turn battery levels into a tone, a worn level and symbols. The classifier tables hold names that
 * fit more than one kind, so they also guard the order in which the rules are tried. The level
 * cases sit on both sides of each threshold, where a changed comparison would show.
 */
#include "kit/system/devices/connected_device.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Kind = ConnectedDeviceKind;
using Part = ConnectedDevice::Part;
using Level = ConnectedDevice::Level;
using Tone = ConnectedDevice::Tone;

TEST(ConnectedDeviceKindTest, AudioClassifier) {
    struct Case {
        std::string name;
        std::optional<std::string> category;
        std::optional<std::int64_t> productID;
        bool hasEarbuds;
        Kind kind;
    };
    // A known product ID outranks the name: "AirPods Max" with 0x200E gives airpodsPro. Longer
    // names must win over the shorter ones they contain, as "Powerbeats Pro" over "Powerbeats".
    // "Zeta" says nothing by itself, so the earbuds flag or the category decides, and a name with
    // no clue at all ends as headphones.
    for (const auto& c : std::vector<Case>{
             {"AirPods Pro (2nd generation)", {}, {}, true, Kind::airpodsPro},
             {"AirPods (3rd generation)", {}, {}, true, Kind::airpods3},
             {"Office AirPods", {}, {}, true, Kind::airpods},
             {"AirPods Max", {}, 0x200E, false, Kind::airpodsPro},
             {"My Buds", {}, 0x2019, true, Kind::airpods4},
             {"AirPods 4", {}, {}, true, Kind::airpods4},
             {"Beats Studio Buds", {}, {}, true, Kind::studioBuds},
             {"Beats Fit Pro", {}, {}, true, Kind::fitPro},
             {"Powerbeats Pro", {}, {}, true, Kind::powerbeatsPro},
             {"Powerbeats", {}, {}, false, Kind::powerbeats},
             {"Beats Solo", {}, {}, false, Kind::beatsHeadphones},
             {"Sport Buds 2", {}, {}, false, Kind::earbuds},
             {"Zeta", {}, {}, true, Kind::earbuds},
             {"Keyboard and Mouse Combo", {}, {}, false, Kind::keyboard},
             {"JBL Flip 6", {}, {}, false, Kind::speaker},
             {"Bose SoundLink Flex", {}, {}, false, Kind::speaker},
             {"Zeta", "Speaker", {}, false, Kind::speaker},
             {"Over-Ear 700", {}, {}, false, Kind::headphones},
         })
        EXPECT_EQ(Kind::of(c.name, c.category, c.productID, c.hasEarbuds), c.kind) << c.name;
}

TEST(ConnectedDeviceKindTest, PeripheralClassifier) {
    struct Case {
        std::string name;
        std::optional<std::string> category;
        Kind kind;
    };
    // Keyboard is tested before mouse, and "Magic Mouse" before the plain mouse. "Over-Ear 700",
    // headphones in the audio table, is a mere accessory here.
    for (const auto& c : std::vector<Case>{
             {"Keyboard and Mouse Combo", {}, Kind::keyboard},
             {"Magic Mouse", {}, Kind::magicMouse},
             {"Travel Mouse", {}, Kind::mouse},
             {"Magic Trackpad", {}, Kind::trackpad},
             {"Wireless Controller", {}, Kind::gameController},
             {"Zeta", "Gamepad", Kind::gameController},
             {"Over-Ear 700", {}, Kind::accessory},
         })
        EXPECT_EQ(Kind::peripheral(c.name, c.category), c.kind) << c.name;
}

TEST(ConnectedDeviceKindTest, TitlesSymbolsAndGroups) {
    EXPECT_EQ(Kind::allCases().size(), 19u);
    EXPECT_EQ(Kind(Kind::powerbeats).title(), "Headphones");
    // The predicate refuses every name, yet a symbol still comes back, so the final fallback does
    // not depend on it.
    EXPECT_EQ(Kind(Kind::airpods4).symbol([](std::string_view) { return false; }), "airpods.gen3");
    EXPECT_EQ(Kind(Kind::airpods4).symbol([](std::string_view) { return true; }), "airpods.gen4");
    int earbuds = 0, peripherals = 0;
    for (auto kind : Kind::allCases()) {
        // Each bool adds 0 or 1, so the sums count the kinds in each group; a new kind may change
        // these totals and the 19 above.
        earbuds += kind.isEarbuds();
        peripherals += kind.isPeripheral();
    }
    EXPECT_EQ(earbuds, 8);
    EXPECT_EQ(peripherals, 6);
    EXPECT_TRUE(Kind(Kind::earbuds).isEarbuds());
    EXPECT_FALSE(Kind(Kind::powerbeats).isEarbuds());
}

TEST(ConnectedDeviceTest, LevelsTonesAndWorn) {
    // Level clamps to 0 through 100 when built, so later code need not check the range.
    EXPECT_EQ(Level(150, false).percent, 100);
    EXPECT_EQ(Level(-5, false).percent, 0);
    // Low ends at 20 and warning at 39. Charging gives good even at 5 percent, while a bare number
    // is judged as not charging.
    EXPECT_EQ(ConnectedDevice::tone(Level(20, false)), Tone::low);
    EXPECT_EQ(ConnectedDevice::tone(Level(21, false)), Tone::warning);
    EXPECT_EQ(ConnectedDevice::tone(Level(39, false)), Tone::warning);
    EXPECT_EQ(ConnectedDevice::tone(Level(40, false)), Tone::good);
    EXPECT_EQ(ConnectedDevice::tone(Level(5, true)), Tone::good);
    EXPECT_EQ(ConnectedDevice::tone(5), Tone::low);

    auto device = [](std::map<Part, Level> levels) {
        return ConnectedDevice{"id", "name", Kind::headphones, std::move(levels)};
    };
    // The lower of the two buds counts, 60 over 80, and keeps its own charging flag. At 50 each
    // the left one is returned. The case counts only when there is no other part, so main at 70
    // wins over a case at 30.
    EXPECT_EQ(device({{Part::left, Level(80, false)}, {Part::right, Level(60, true)}}).worn(), Level(60, true));
    EXPECT_EQ(device({{Part::left, Level(50, true)}, {Part::right, Level(50, false)}}).worn(), Level(50, true));
    EXPECT_EQ(device({{Part::chargingCase, Level(30, false)}}).worn(), Level(30, false));
    EXPECT_EQ(device({{Part::chargingCase, Level(30, false)}, {Part::main, Level(70, false)}}).worn(),
              Level(70, false));
    EXPECT_EQ(device({}).worn(), std::nullopt);
    EXPECT_FALSE(device({}).hasBattery());

    EXPECT_EQ(ConnectedDevice::shortTitle(Part::main), std::nullopt);
    EXPECT_EQ(ConnectedDevice::shortTitle(Part::left), "L");
    // Plain headphones have no symbol for a single side but do get a general one for the case;
    // airpods3 has its own for each side.
    EXPECT_EQ(device({}).symbol(Part::left), std::nullopt);
    EXPECT_EQ(device({}).symbol(Part::chargingCase), "earbuds.case");
    ConnectedDevice gen3{"id", "n", Kind::airpods3, {}};
    EXPECT_EQ(gen3.symbol(Part::right), "airpod.gen3.right");
    EXPECT_EQ(gen3.symbol(Part::main), "airpods.gen3");
    // A raw value that matches no part gives nullopt instead of an invalid enum value.
    EXPECT_EQ(ConnectedDevice::partFromRawValue(4), std::nullopt);
}

}  // namespace
}  // namespace pellucor::kit
