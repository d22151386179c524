/*
 * Checks the value types behind the accessory list: how a name, a category and the presence of
 * earbuds select a kind, how a battery limits and orders its parts, which part speaks for the
 * whole, and how device addresses are brought to one form. The classifier and the address test run
 * over tables whose rows print their input on failure. A new naming rule belongs in the classifier
 * table, where the rows also show which rule goes first.
 */
#include "kit/system/batteries/accessory_battery.h"

#include <gtest/gtest.h>

#include "kit/system/batteries/bluetooth_address.h"

namespace pellucor::kit {
namespace {

using Kind = AccessoryBatteryKind;
using Part = AccessoryBattery::Part;
using Role = Part::Role;

TEST(AccessoryBatteryKindTest, Classifier) {
    struct Case {
        std::string name;
        std::optional<std::string> category;
        bool hasEarbuds;
        Kind kind;
    };
    // The name decides before the category, and the earbuds flag refines the answer: `Beats Solo`
    // is headphones without it and earbuds with it. Specific names must be tried before general
    // ones, or `Magic Mouse` would end as a plain mouse and `AirPods Pro` as plain AirPods. Both
    // trackpad rows give the same kind, as there is no plain trackpad kind.
    for (const auto& c : std::vector<Case>{
             {"AirPods Max", {}, false, Kind::airpodsMax},
             {"AirPods Pro (2nd generation)", {}, true, Kind::airpodsPro},
             {"My AirPods", {}, true, Kind::airpods},
             {"Magic Keyboard with Touch ID", {}, false, Kind::magicKeyboard},
             {"Magic Mouse", {}, false, Kind::magicMouse},
             {"Office Mouse", {}, false, Kind::mouse},
             {"Magic Trackpad", {}, false, Kind::magicTrackpad},
             {"Bluetooth Trackpad", {}, false, Kind::magicTrackpad},
             {"Wireless Controller", {}, false, Kind::gameController},
             {"8BitDo Gamepad", {}, false, Kind::gameController},
             {"Beats Studio Buds", {}, false, Kind::earbuds},
             {"Beats Solo", {}, false, Kind::headphones},
             {"Beats Solo", {}, true, Kind::earbuds},
             {"HomePod mini", {}, false, Kind::speaker},
             {"Studio Speaker", {}, false, Kind::speaker},
             {"Zeta", "Headset", false, Kind::headphones},
             {"Zeta", "headphones", true, Kind::earbuds},
             {"Zeta", "GameController", false, Kind::gameController},
             {"Zeta", "game controller", false, Kind::gameController},
             {"Zeta", "Mouse", false, Kind::mouse},
             {"Zeta", "KEYBOARD", false, Kind::keyboard},
             {"Zeta", "Trackpad", false, Kind::magicTrackpad},
             {"Zeta", "Speaker", false, Kind::speaker},
             {"Zeta", " Mouse", false, Kind::other},  // the category is not trimmed
             {"Zeta", {}, false, Kind::other},
             {"Zeta", {}, true, Kind::earbuds},
             {"Office Mouse", "Headset", false, Kind::mouse},  // names before categories
         })
        EXPECT_EQ(Kind::of(c.name, c.category, c.hasEarbuds), c.kind) << c.name << " / " << c.category.value_or("-");
}

TEST(AccessoryBatteryKindTest, TitlesSymbolsAndRawValues) {
    EXPECT_EQ(Kind::allCases().size(), 13u);
    EXPECT_EQ(Kind(Kind::magicTrackpad).symbol(), "rectangle.and.hand.point.up.left");
    EXPECT_EQ(Kind(Kind::other).title(), "Accessory");
    EXPECT_EQ(Kind(Kind::airpodsMax).title(), "Headphones");
    EXPECT_EQ(Kind::fromRawValue("gameController"), Kind(Kind::gameController));
    // Raw values are matched with their case, unlike the categories above.
    EXPECT_EQ(Kind::fromRawValue("GameController"), std::nullopt);
    EXPECT_EQ(accessoryPartSymbol(Kind::airpods, Role::left), "airpod.left");
    EXPECT_EQ(accessoryPartSymbol(Kind::airpodsPro, Role::chargingCase), "airpodspro.chargingcase.wireless");
    // Roles without a symbol of their own fall back to the kind's symbol, here main on AirPods and
    // left on headphones. A case on headphones gets the general earbuds case instead.
    EXPECT_EQ(accessoryPartSymbol(Kind::airpods, Role::main), "airpods");
    EXPECT_EQ(accessoryPartSymbol(Kind::headphones, Role::left), "headphones");
    EXPECT_EQ(accessoryPartSymbol(Kind::headphones, Role::chargingCase), "earbuds.case");
    EXPECT_EQ(Part::title(Role::main), std::nullopt);
    EXPECT_EQ(Part::title(Role::chargingCase), "Case");
    EXPECT_EQ(Part::roleFromRawValue(2), Role::chargingCase);
    // A number outside the roles gives none instead of being cast to an invalid role.
    EXPECT_EQ(Part::roleFromRawValue(4), std::nullopt);
    EXPECT_EQ(Part::roleFromRawValue(-1), std::nullopt);
}

TEST(AccessoryBatteryTest, PartsClampAndSortByRole) {
    EXPECT_EQ(Part(Role::main, 150, false).percent, 100);
    EXPECT_EQ(Part(Role::main, -5, false).percent, 0);
    // Passed as case, right, left to show that the constructor does the sorting.
    AccessoryBattery buds(
        "id", "Buds", Kind::earbuds,
        {Part(Role::chargingCase, 40, false), Part(Role::right, 60, false), Part(Role::left, 80, true)});
    ASSERT_EQ(buds.parts.size(), 3u);
    EXPECT_EQ(buds.parts[0].role, Role::left);
    EXPECT_EQ(buds.parts[2].role, Role::chargingCase);
    EXPECT_EQ(buds.earbuds().size(), 2u);
    EXPECT_EQ(buds.chargingCase()->percent, 40);
}

TEST(AccessoryBatteryTest, Headline) {
    // Goes through the constructor, so the parts are clamped and sorted before the headline is
    // chosen.
    auto headline = [](std::vector<Part> parts) {
        return AccessoryBattery("id", "name", Kind::other, std::move(parts)).headline();
    };
    // The lower earbud speaks for the pair, and its own charging flag comes along.
    EXPECT_EQ(headline({Part(Role::left, 80, false), Part(Role::right, 60, true)}), Part(Role::right, 60, true));
    // A tie at 50 goes to the left part, though the right one was given first.
    EXPECT_EQ(headline({Part(Role::right, 50, false), Part(Role::left, 50, true)}), Part(Role::left, 50, true));
    // The case is passed over even at 20 against 70; it counts only when nothing else is there, as
    // in the next check.
    EXPECT_EQ(headline({Part(Role::chargingCase, 20, false), Part(Role::main, 70, false)}),
              Part(Role::main, 70, false));
    EXPECT_EQ(headline({Part(Role::chargingCase, 20, false)}), Part(Role::chargingCase, 20, false));
    EXPECT_EQ(headline({}), std::nullopt);
}

TEST(BluetoothAddressTest, Normalised) {
    struct Case {
        std::string text;
        std::optional<std::string> address;
    };
    // Six groups of two hex digits are needed, parted by dashes or colons; the result is upper
    // case with colons. What follows the sixth group, such as `:input`, is dropped. Five groups, a
    // non-hex digit as in `5G`, an empty group between two dashes and a non-ASCII letter give
    // none.
    for (const auto& c : std::vector<Case>{
             {"A4-C3-F0-12-34-56:input", "A4:C3:F0:12:34:56"},
             {"a4:c3:f0:12:34:56", "A4:C3:F0:12:34:56"},
             {"aa-bb-cc-dd-ee-ff", "AA:BB:CC:DD:EE:FF"},
             {"BuiltInSpeakerDevice", std::nullopt},
             {"A4-C3-F0-12-34", std::nullopt},
             {"A4-C3-F0-12-34-5G", std::nullopt},
             {"A4--C3-F0-12-34-56", std::nullopt},
             {"", std::nullopt},
             {"ä4-C3-F0-12-34-56", std::nullopt},
         })
        EXPECT_EQ(ConnectedDeviceSources::normalisedAddress(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace pellucor::kit
