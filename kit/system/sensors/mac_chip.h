#pragma once

// Which processor the Mac has, and for each measured part of it the sources
// of its temperature in order of preference: SMC keys named per chip
// generation, or HID sensor-name prefixes. Pure tables, and the chip of this
// machine worked out once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellucor::kit {

struct MacChip {
    enum class Kind { m, a18Pro, otherAppleSilicon, intel, unknown };
    enum class Tier { base, pro, max, ultra };

    Kind kind = Kind::unknown;
    // For `m` only (1 for M1).
    std::int64_t generation = 0;
    Tier tier = Tier::base;

    static MacChip m(std::int64_t generation, Tier tier) { return {Kind::m, generation, tier}; }
    static MacChip of(Kind kind) { return {kind, 0, Tier::base}; }

    static const MacChip& current();
    static MacChip fromBrand(std::string_view brand, bool isAppleSilicon);
    bool isAppleSilicon() const;
    // "m 3 pro", "intel".
    std::string description() const;

    bool operator==(const MacChip& other) const {
        return kind == other.kind && (kind != Kind::m || (generation == other.generation && tier == other.tier));
    }
};

std::string_view rawValue(MacChip::Tier tier);
std::optional<MacChip::Tier> macChipTier(std::string_view raw);

enum class MacSensorPart { cpu, soc, gpu, battery };
inline constexpr MacSensorPart allMacSensorParts[] = {MacSensorPart::cpu, MacSensorPart::soc, MacSensorPart::gpu,
                                                      MacSensorPart::battery};
std::string_view rawValue(MacSensorPart part);
std::optional<MacSensorPart> macSensorPart(std::string_view raw);

struct MacSensorRange {
    double lower = 0, upper = 0;
    bool contains(double value) const { return value >= lower && value <= upper; }
};
// The temperatures the reader believes for a part.
MacSensorRange saneRange(MacSensorPart part);

struct MacSensorSource {
    enum class Kind { smc, hid };
    Kind kind = Kind::smc;
    // SMC keys, or HID name prefixes.
    std::vector<std::string> names;

    static MacSensorSource smc(std::vector<std::string> keys) { return {Kind::smc, std::move(keys)}; }
    static MacSensorSource hid(std::vector<std::string> prefixes) { return {Kind::hid, std::move(prefixes)}; }
    bool operator==(const MacSensorSource&) const = default;
};

namespace MacSensorCatalog {
inline constexpr const char* fanCountKey = "FNum";
std::optional<std::string> modelIdentifier();
std::vector<MacSensorSource> sources(MacSensorPart part, const MacChip& chip);
struct FanKeys {
    std::string speed, minimum, maximum;
    bool operator==(const FanKeys&) const = default;
};
FanKeys fanKeys(std::int64_t index);
}  // namespace MacSensorCatalog

}  // namespace pellucor::kit
