// The power-supply folder reader on any tree: each input line
// "SUPPLY/FILE=VALUE" writes one value file (FILE "device" makes the link a
// supply's device is found by). What the reader gives keeps its bounds
// (percentages 0 to 100, minutes -1 or a sane time, watts below a million)
// and the battery status made of it keeps them too; nothing crashes.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch_folder.h"
#include "kit/system/batteries/mac_battery_status.h"
#include "platform/desktop/sysfs_power_sources.h"

namespace {

namespace fs = std::filesystem;

// The function-local static creates the folder on the first call and keeps its path for the rest
// of the process, so the returned reference stays valid while build() empties and refills the same
// folder for each input.
const fs::path& scratchRoot() {
    static const FuzzScratchFolder scratch("pellucor-power-supply-fuzz");
    return scratch.path;
}

// Only names a supply folder can have, so nothing is written outside the tree.
std::string supplyName(std::string_view text) {
    std::string name;
    // Only the first 32 bytes are looked at, and other characters are dropped rather than
    // replaced: "../BAT0" becomes "BAT0" and ".." becomes empty, which callers must handle. The
    // cast matters because isalnum is undefined for negative char values.
    for (char c : text.substr(0, 32))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':') name += c;
    return name;
}

// The file part of an input line becomes a path component unfiltered, so membership here is what
// keeps it inside the supply's folder. std::less<> lets a string_view be looked up without
// building a string.
const std::set<std::string, std::less<>>& valueFiles() {
    static const std::set<std::string, std::less<>> files = {"type",
                                                             "scope",
                                                             "present",
                                                             "online",
                                                             "status",
                                                             "capacity",
                                                             "energy_now",
                                                             "energy_full",
                                                             "charge_now",
                                                             "charge_full",
                                                             "power_now",
                                                             "current_now",
                                                             "model_name",
                                                             "voltage_max",
                                                             "current_max",
                                                             "time_to_empty_now",
                                                             "time_to_full_now"};
    return files;
}

// Starts from an empty tree so that a result depends on the current input alone. Filesystem errors
// go into an error code that is ignored, so a failed step does not throw. When a value file is
// named twice the last line wins; a second "device" line fails and leaves the first link.
void build(const fs::path& root, std::string_view text) {
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root, error);
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        auto slash = line.find('/');
        auto equals = line.find('=');
        // With "BAT0/capacity=55" the slash is at 4 and the equals sign at 13, so the file is the
        // 8 characters from 5 and the value starts at 14. An equals sign before the slash would
        // make that length wrap around.
        if (slash == std::string_view::npos || equals == std::string_view::npos || equals < slash) continue;
        auto supply = supplyName(line.substr(0, slash));
        auto file = line.substr(slash + 1, equals - slash - 1);
        auto value = line.substr(equals + 1);
        // An empty name would make the path the root itself and put value files beside the
        // supplies.
        if (supply.empty()) continue;
        fs::create_directories(root / supply, error);
        if (file == "device") {
            // The target resolves from the supply's own folder, so it lies in a "devices" folder
            // next to the root. Filtering the value keeps it from climbing further.
            fs::create_symlink(fs::path("../../devices") / supplyName(value), root / supply / "device", error);
        } else if (valueFiles().contains(file)) {
            std::ofstream(root / supply / std::string(file), std::ios::binary | std::ios::trunc) << value << '\n';
        }
    }
}

// An absent key and a value that is not an integer both give nullopt, so the callers' range checks
// apply only to integers that are present.
std::optional<std::int64_t> integer(const pellucor::platform::PropertyDictionary& description, const char* key) {
    auto found = description.find(key);
    if (found == description.end() || !found->second.asInteger()) return std::nullopt;
    return *found->second.asInteger();
}

void checkDescriptions(const std::optional<pellucor::platform::PowerSourcesSnapshot>& snapshot) {
    if (!snapshot) return;
    for (const auto& value : snapshot->descriptions) {
        const auto* description = value ? value->asDictionary() : nullptr;
        // Having no snapshot is acceptable, but an entry that is null or not a dictionary is a
        // failure.
        if (!description) std::abort();
        if (auto percent = integer(*description, "Current Capacity"); percent && (*percent < 0 || *percent > 100))
            std::abort();
        // -1 passes as well as 0 to 6000 minutes, which is 100 hours.
        for (const char* key : {"Time to Empty", "Time to Full Charge"})
            if (auto minutes = integer(*description, key); minutes && (*minutes < -1 || *minutes > 100 * 60))
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& root = scratchRoot();
    build(root, std::string_view(reinterpret_cast<const char*>(data), size));
    const pellucor::platform::SysfsPowerSources sources(root.string());
    checkDescriptions(sources.copyInfo());
    checkDescriptions(sources.copyAccessories());
    if (auto adapter = sources.externalPowerAdapterDetails()) {
        const auto* details = adapter->asDictionary();
        if (!details) std::abort();
        // Zero fails too: a wattage that is present must be 1 to 999999.
        if (auto watts = integer(*details, "Watts"); watts && (*watts <= 0 || *watts >= 1000000)) std::abort();
    }
    const auto status = pellucor::kit::MacBatteryStatus::current(sources, false);
    if (status.percent < 0 || status.percent > 100) std::abort();
    // Stricter than the raw descriptions, where -1 is allowed: here a time is either unset or not
    // negative.
    for (const auto& minutes : {status.minutesToFull, status.minutesToEmpty})
        if (minutes && *minutes < 0) std::abort();
    // The results are dropped; these calls only run the text code on whatever status the input
    // produced.
    status.timeLeftText("en_US");
    status.accessibilityLabel();
    return 0;
}
