/*
 * Turns the processor's brand string into a chip kind, generation and tier, and maps a chip and a
 * measured part to an ordered list of temperature sources. The chip of this machine is worked out
 * once from kernel settings; the catalogue then uses per-generation SMC key tables where it has
 * them, with HID name prefixes behind them or alone for other Apple silicon. Small helpers
 * translate the enums to text and back and build the SMC key names of a fan.
 */
#include "kit/system/sensors/mac_chip.h"

#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "kit/system/batteries/lower_cased.h"
#include "platform/desktop/kernel_settings.h"

namespace pellucor::kit {
namespace {

using Keys = std::vector<std::string>;

// Generations 1 to 5 here, in gpuKeys and in the knownM test of sources have to agree, because
// both tables are read with at, which throws for a missing generation.
const std::map<std::int64_t, Keys>& cpuKeys() {
    static const std::map<std::int64_t, Keys> keys{
        {1, {"Tp09", "Tp0T", "Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0X", "Tp0b"}},
        {2, {"Tp1h", "Tp1t", "Tp1p", "Tp1l", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0X", "Tp0b", "Tp0f", "Tp0j"}},
        {3,
         {"Te05", "Te0L", "Te0P", "Te0S", "Tf04", "Tf09", "Tf0A", "Tf0B", "Tf0D", "Tf0E", "Tf44", "Tf49", "Tf4A",
          "Tf4B", "Tf4D", "Tf4E"}},
        {4, {"Te05", "Te0S", "Te09", "Te0H", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y", "Tp0b", "Tp0e"}},
        {5,
         {"Tp00", "Tp04", "Tp08", "Tp0C", "Tp0G", "Tp0K", "Tp0O", "Tp0R", "Tp0U", "Tp0X", "Tp0a", "Tp0d", "Tp0g",
          "Tp0j", "Tp0m", "Tp0p", "Tp0u", "Tp0y"}},
    };
    return keys;
}

// Only generation 4 depends on the tier: its base chip uses the table, while pro, max and ultra
// use largerFourth.
const Keys& gpuKeys(std::int64_t generation, MacChip::Tier tier) {
    static const std::map<std::int64_t, Keys> keys{
        {1, {"Tg05", "Tg0D", "Tg0L", "Tg0T"}},
        {2, {"Tg0f", "Tg0j"}},
        {3, {"Tf14", "Tf18", "Tf19", "Tf1A", "Tf24", "Tf28", "Tf29", "Tf2A"}},
        {4, {"Tg0G", "Tg0H", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k"}},
        {5, {"Tg0U", "Tg0X", "Tg0d", "Tg0g", "Tg0j", "Tg1Y", "Tg1c", "Tg1g"}},
    };
    static const Keys largerFourth{"Tg1U", "Tg1k", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k"};
    if (generation == 4 && tier != MacChip::Tier::base) return largerFourth;
    return keys.at(generation);
}

// The two prefixes form one source, so sensors of both names are averaged together instead of one
// standing in for the other.
const MacSensorSource coresHID = MacSensorSource::hid({"pACC MTR Temp Sensor", "eACC MTR Temp Sensor"});
const MacSensorSource graphicsHID = MacSensorSource::hid({"GPU MTR Temp Sensor"});

// "TC0C" … "TC9C" with the last letter given.
MacSensorSource intelCores(char last) {
    Keys keys;
    for (char digit = '0'; digit <= '9'; ++digit)
        keys.push_back(std::string("TC") + digit + last);
    return MacSensorSource::smc(std::move(keys));
}

// The cast is needed because isalnum is undefined for negative char values other than EOF, which
// non-ASCII bytes can be.
bool isWordCharacter(char character) { return std::isalnum(static_cast<unsigned char>(character)) || character == '_'; }

// The number after the first "m" that starts a word and whose digits end
// one ("\bm(\d+)\b").
std::optional<std::int64_t> mGeneration(const std::string& brand) {
    // In "apple m3 pro" the m at index 6 follows a space and its digits end at index 8, giving 3.
    // In "arm64" the m follows a word character and is passed over.
    for (std::size_t at = 0; at < brand.size(); ++at) {
        if (brand[at] != 'm' || (at > 0 && isWordCharacter(brand[at - 1]))) continue;
        std::size_t end = at + 1;
        while (end < brand.size() && std::isdigit(static_cast<unsigned char>(brand[end])))
            ++end;
        if (end == at + 1 || (end < brand.size() && isWordCharacter(brand[end]))) continue;
        std::int64_t value = 0;
        // The range holds at least one digit and nothing else, so the only failure left is a
        // number too large for 64 bits.
        const auto [stop, error] = std::from_chars(brand.data() + at + 1, brand.data() + end, value);
        // The first match decides, even when its number does not parse.
        if (error != std::errc()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

const MacChip& MacChip::current() {
    // Initialised on the first call, which the language makes thread-safe, and kept for the life
    // of the process, so callers may hold on to the reference.
    static const MacChip chip = fromBrand(platform::KernelSettings::text("machdep.cpu.brand_string").value_or(""),
                                          platform::KernelSettings::int32("hw.optional.arm64") == 1);
    return chip;
}

MacChip MacChip::fromBrand(std::string_view brand, bool isAppleSilicon) {
    const auto lower = lowerCased(brand);
    // Intel has to be tested before the m number: a brand such as "Intel(R) Core(TM) m3-7Y32"
    // contains the word m3 and would otherwise come out as generation 3.
    if (lower.find("intel") != std::string::npos) return of(Kind::intel);
    if (lower.find("a18 pro") != std::string::npos) return of(Kind::a18Pro);
    if (const auto generation = mGeneration(lower); generation && *generation > 0) {
        std::set<std::string> words;
        // Splitting into whole words keeps "pro" from matching inside "processor". At the last
        // word find returns npos, which min clamps to the size; start then becomes size + 1 and
        // ends the loop. Repeated spaces give empty pieces, which are not inserted.
        for (std::size_t start = 0; start <= lower.size();) {
            const auto end = std::min(lower.find(' ', start), lower.size());
            if (end > start) words.insert(lower.substr(start, end - start));
            start = end + 1;
        }
        const Tier tier = words.contains("ultra") ? Tier::ultra
                          : words.contains("max") ? Tier::max
                          : words.contains("pro") ? Tier::pro
                                                  : Tier::base;
        return m(*generation, tier);
    }
    // The flag matters only here, once the brand has named no known chip; generation 0 also ends
    // up here.
    return of(isAppleSilicon ? Kind::otherAppleSilicon : Kind::unknown);
}

bool MacChip::isAppleSilicon() const {
    return kind == Kind::m || kind == Kind::a18Pro || kind == Kind::otherAppleSilicon;
}

std::string MacChip::description() const {
    switch (kind) {
        case Kind::m:
            return "m " + std::to_string(generation) + " " + std::string(rawValue(tier));
        case Kind::a18Pro:
            return "a18Pro";
        case Kind::otherAppleSilicon:
            return "otherAppleSilicon";
        case Kind::intel:
            return "intel";
        case Kind::unknown:
            break;
    }
    return "unknown";
}

std::string_view rawValue(MacChip::Tier tier) {
    // Indexed by the enum's numeric value, so the order has to follow the declaration of Tier; a
    // new tier needs its name at the same position.
    static constexpr std::array<std::string_view, 4> names{"base", "pro", "max", "ultra"};
    return names[static_cast<std::size_t>(tier)];
}

// Searches through rawValue, so each spelling is kept in one place. The match is exact and
// case-sensitive.
std::optional<MacChip::Tier> macChipTier(std::string_view raw) {
    for (const auto tier : {MacChip::Tier::base, MacChip::Tier::pro, MacChip::Tier::max, MacChip::Tier::ultra})
        if (rawValue(tier) == raw) return tier;
    return std::nullopt;
}

std::string_view rawValue(MacSensorPart part) {
    // The same rule as for the tiers: the order has to follow the declaration of MacSensorPart.
    static constexpr std::array<std::string_view, 4> names{"cpu", "soc", "gpu", "battery"};
    return names[static_cast<std::size_t>(part)];
}

std::optional<MacSensorPart> macSensorPart(std::string_view raw) {
    for (const auto part : allMacSensorParts)
        if (rawValue(part) == raw) return part;
    return std::nullopt;
}

// Both ends are included. The reader uses this range to choose a source and again to filter each
// average, so a sensor reporting 0 counts for no part.
MacSensorRange saneRange(MacSensorPart part) {
    return part == MacSensorPart::battery ? MacSensorRange{1, 75} : MacSensorRange{10, 125};
}

std::optional<std::string> MacSensorCatalog::modelIdentifier() { return platform::KernelSettings::text("hw.model"); }

std::vector<MacSensorSource> MacSensorCatalog::sources(MacSensorPart part, const MacChip& chip) {
    using Kind = MacChip::Kind;
    // A generation above 5 is still Kind::m but has no key table, so it falls through to the HID
    // source alone.
    const bool knownM = chip.kind == Kind::m && chip.generation >= 1 && chip.generation <= 5;
    switch (part) {
        case MacSensorPart::cpu:
            if (knownM) return {MacSensorSource::smc(cpuKeys().at(chip.generation)), coresHID};
            if (chip.kind == Kind::m || chip.kind == Kind::otherAppleSilicon) return {coresHID};
            if (chip.kind == Kind::a18Pro) return {MacSensorSource::smc({"Te05", "Te0S", "Tp05", "Tp0D"}), coresHID};
            // Separate sources are alternatives tried in turn, while keys within one source are
            // averaged. The per-core lists may name keys this machine lacks, since the reader
            // keeps only those that answer.
            if (chip.kind == Kind::intel)
                return {intelCores('C'), intelCores('c'), MacSensorSource::smc({"TC0D", "TC0E", "TC0F"}),
                        MacSensorSource::smc({"TCAD"}), MacSensorSource::smc({"TC0P"})};
            return {};
        case MacSensorPart::gpu:
            if (knownM) return {MacSensorSource::smc(gpuKeys(chip.generation, chip.tier)), graphicsHID};
            if (chip.kind == Kind::m || chip.kind == Kind::otherAppleSilicon) return {graphicsHID};
            if (chip.kind == Kind::a18Pro) return {MacSensorSource::smc({"Tg05", "Tg0D", "Tg0L", "Tg0e"}), graphicsHID};
            if (chip.kind == Kind::intel)
                return {MacSensorSource::smc({"TGDD"}), MacSensorSource::smc({"TG0D"}), MacSensorSource::smc({"TCGC"}),
                        MacSensorSource::smc({"TG0P"})};
            return {};
        case MacSensorPart::soc:
            if (chip.isAppleSilicon())
                return {MacSensorSource::hid({"SOC MTR Temp Sensor"}), MacSensorSource::hid({"PMU tdie", "PMU2 tdie"})};
            return {};
        case MacSensorPart::battery: {
            std::vector<MacSensorSource> out;
            if (chip.kind == Kind::unknown) return out;
            // TB0T is tried alone first; TB1T and TB2T together form the next choice.
            out = {MacSensorSource::smc({"TB0T"}), MacSensorSource::smc({"TB1T", "TB2T"})};
            if (chip.isAppleSilicon()) out.push_back(MacSensorSource::hid({"gas gauge battery"}));
            return out;
        }
    }
    return {};
}

MacSensorCatalog::FanKeys MacSensorCatalog::fanKeys(std::int64_t index) {
    char digits[24];
    // A 64-bit value needs at most 16 hex digits and a sign, so 24 characters suffice. to_chars
    // writes no terminator and gives lowercase letters, hence the string built from a pointer
    // range and the uppercasing below. Index 10 becomes "A" and yields "FAAc", "FAMn" and "FAMx".
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, index, 16);
    std::string hex(digits, error == std::errc() ? end : digits);
    for (auto& character : hex)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return {"F" + hex + "Ac", "F" + hex + "Mn", "F" + hex + "Mx"};
}

}  // namespace pellucor::kit
