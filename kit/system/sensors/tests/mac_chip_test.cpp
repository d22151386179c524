/*
 * Checks how a processor's brand text becomes a chip kind, and how that chip picks the ordered
 * list of temperature sources for each part. The order within a list matters, because the reader
 * moves on to a later source when an earlier one gives nothing believable. Fan key names and the
 * parsing of raw names are checked too.
 */
#include "kit/system/sensors/mac_chip.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

using Kind = MacChip::Kind;
using Tier = MacChip::Tier;

TEST(MacChipTest, FromTheBrand) {
    struct Case {
        const char* brand;
        bool arm64;
        MacChip chip;
    };
    // The highest tier word wins, so "Max Ultra" is ultra, but it must stand as its own word:
    // "Pro-Max" counts as base. "M2Pro", M0 and a number too large to hold are no m-chip, and then
    // the arm64 flag chooses between other Apple silicon and unknown. An Intel brand wins over the
    // flag.
    const Case cases[] = {
        {"Apple M2 Pro", true, MacChip::m(2, Tier::pro)},
        {"Apple M1 Ultra", true, MacChip::m(1, Tier::ultra)},
        {"Apple M3 Max", true, MacChip::m(3, Tier::max)},
        {"Apple M4", true, MacChip::m(4, Tier::base)},
        {"Apple M2 Max Ultra", true, MacChip::m(2, Tier::ultra)},
        {"Apple M2 Pro-Max", true, MacChip::m(2, Tier::base)},
        {"Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz", true, MacChip::of(Kind::intel)},
        {"Apple A18 Pro", true, MacChip::of(Kind::a18Pro)},
        {"Apple M0", true, MacChip::of(Kind::otherAppleSilicon)},
        {"Apple M2Pro", true, MacChip::of(Kind::otherAppleSilicon)},
        {"Apple M2Pro", false, MacChip::of(Kind::unknown)},
        {"Apple M99999999999999999999999", true, MacChip::of(Kind::otherAppleSilicon)},
        {"", true, MacChip::of(Kind::otherAppleSilicon)},
        {"", false, MacChip::of(Kind::unknown)},
        {"AMD EPYC", false, MacChip::of(Kind::unknown)},
        // The first m-number decides.
        {"Apple M2 with M3 Max", true, MacChip::m(2, Tier::max)},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(MacChip::fromBrand(entry.brand, entry.arm64), entry.chip) << entry.brand;
    EXPECT_TRUE(MacChip::of(Kind::otherAppleSilicon).isAppleSilicon());
    EXPECT_FALSE(MacChip::of(Kind::intel).isAppleSilicon());
    EXPECT_NE(MacChip::m(2, Tier::pro), MacChip::m(2, Tier::max));
    EXPECT_EQ(MacChip::m(3, Tier::pro).description(), "m 3 pro");
}

// Names are matched by exact case, so "CPU" and "Pro" give none.
TEST(MacChipTest, RawValues) {
    EXPECT_EQ(macSensorPart("battery"), MacSensorPart::battery);
    EXPECT_EQ(macSensorPart("CPU"), std::nullopt);
    EXPECT_EQ(macChipTier("ultra"), Tier::ultra);
    EXPECT_EQ(macChipTier("Pro"), std::nullopt);
    EXPECT_TRUE(saneRange(MacSensorPart::cpu).contains(125));
    EXPECT_FALSE(saneRange(MacSensorPart::battery).contains(75.5));
}

TEST(MacSensorCatalogTest, SourcesPerChip) {
    using Source = MacSensorSource;
    const auto cores = Source::hid({"pACC MTR Temp Sensor", "eACC MTR Temp Sensor"});
    const auto soc = std::vector{Source::hid({"SOC MTR Temp Sensor"}), Source::hid({"PMU tdie", "PMU2 tdie"})};
    const auto battery =
        std::vector{Source::smc({"TB0T"}), Source::smc({"TB1T", "TB2T"}), Source::hid({"gas gauge battery"})};

    // A known generation lists its sensor keys first and keeps the HID core sensors as a fallback.
    const auto m3 = MacChip::m(3, Tier::pro);
    ASSERT_EQ(MacSensorCatalog::sources(MacSensorPart::cpu, m3).size(), 2u);
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::cpu, m3)[0].names.size(), 16u);
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::cpu, m3)[1], cores);
    // Within one generation the tier changes the GPU keys: the base m4 list starts at another key
    // than the max one.
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::gpu, MacChip::m(4, Tier::base))[0].names.front(), "Tg0G");
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::gpu, MacChip::m(4, Tier::max))[0].names.front(), "Tg1U");

    // For this generation there are no sensor keys for CPU or GPU, so HID names are the sole
    // source; the battery keeps its keys.
    const auto m6 = MacChip::m(6, Tier::base);
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::cpu, m6), std::vector{cores});
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::gpu, m6), std::vector{Source::hid({"GPU MTR Temp Sensor"})});
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::soc, m6), soc);
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::battery, m6), battery);

    const auto intel = MacChip::of(Kind::intel);
    const auto intelCPU = MacSensorCatalog::sources(MacSensorPart::cpu, intel);
    // Asserted, not expected, because the lines below index up to the fifth entry.
    ASSERT_EQ(intelCPU.size(), 5u);
    EXPECT_EQ(intelCPU[0].names.front(), "TC0C");
    EXPECT_EQ(intelCPU[1].names.back(), "TC9c");
    EXPECT_EQ(intelCPU[4], Source::smc({"TC0P"}));
    EXPECT_TRUE(MacSensorCatalog::sources(MacSensorPart::soc, intel).empty());
    // Same as the Apple silicon list but without the HID gauge.
    EXPECT_EQ(MacSensorCatalog::sources(MacSensorPart::battery, intel),
              (std::vector{Source::smc({"TB0T"}), Source::smc({"TB1T", "TB2T"})}));

    // An unknown chip has no sources for any part, so nothing is guessed.
    for (const auto part : allMacSensorParts)
        EXPECT_TRUE(MacSensorCatalog::sources(part, MacChip::of(Kind::unknown)).empty());
}

// From ten on the index becomes a letter, which keeps the key at the four characters the
// controller's key code demands.
TEST(MacSensorCatalogTest, FanKeys) {
    using Keys = MacSensorCatalog::FanKeys;
    EXPECT_EQ(MacSensorCatalog::fanKeys(0), (Keys{"F0Ac", "F0Mn", "F0Mx"}));
    EXPECT_EQ(MacSensorCatalog::fanKeys(10), (Keys{"FAAc", "FAMn", "FAMx"}));
    EXPECT_EQ(MacSensorCatalog::fanKeys(11), (Keys{"FBAc", "FBMn", "FBMx"}));
}

}  // namespace
}  // namespace pellucor::kit
