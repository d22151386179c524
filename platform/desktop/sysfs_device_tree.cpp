/*
 * Builds the registry's processor entries from the kernel's CPU folders. The CPU numbers are
 * gathered and sorted first, then the hybrid core lists are turned into a map from CPU to cluster
 * letter, and last the parent entry and its children are added. The registry is left untouched
 * when no CPU is found.
 */
#include "platform/desktop/sysfs_device_tree.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {

namespace {

namespace fs = std::filesystem;

// The whole text must be a number from 0 up: "", "3a", "-1" and values too large for an int give
// none.
std::optional<int> cpuNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<int>> SysfsDeviceTree::cpuList(std::string_view text) {
    std::vector<int> out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto range = text.substr(0, comma);
        const auto dash = range.find('-');
        // A part without a dash is a range of one: "0-3,8" gives 0, 1, 2, 3 and 8. An empty text
        // gives an empty list, not none.
        const auto first = cpuNumber(range.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : cpuNumber(range.substr(dash + 1));
        // Checked before anything is pushed, so a damaged range cannot fill memory. Numbers stay
        // below the limit, and repeated ranges cannot take the list past 65536 entries.
        if (!first || !last || *last < *first || *last >= cpuLimit || out.size() + (*last - *first) >= cpuLimit)
            return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu)
            out.push_back(cpu);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::optional<DeviceRegistry::EntryID> SysfsDeviceTree::addProcessors(DeviceRegistry& registry, const fs::path& root) {
    std::vector<int> cpus;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/devices/system/cpu", error), end;
         !error && it != end && cpus.size() < cpuLimit; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (!name.starts_with("cpu")) continue;
        // Neighbours such as "cpufreq" and "cpuidle" share the prefix but have no number after it.
        if (const auto number = cpuNumber(std::string_view(name).substr(3))) cpus.push_back(*number);
    }
    if (cpus.empty()) return std::nullopt;
    // Directory order is arbitrary; sorting by value puts cpu2 before cpu10.
    std::ranges::sort(cpus);
    std::map<int, char> clusters;
    for (const auto& [file, type] :
         {std::pair{"sys/devices/cpu_core/cpus", 'P'}, std::pair{"sys/devices/cpu_atom/cpus", 'E'}})
        if (const auto text = SysfsValue::text(root / file))
            for (const int cpu : cpuList(*text).value_or(std::vector<int>{}))
                clusters[cpu] = type;
    // The parent comes first because each child is added under its ID.
    const auto processors = registry.add(entryClass, {{"name", PropertyValue(std::string("cpus"))}});
    registry.setPath(processors, processorsPath);
    for (const int cpu : cpus) {
        PropertyDictionary properties{{"name", PropertyValue("cpu" + std::to_string(cpu))},
                                      {"logical-cpu-id", PropertyValue(std::int64_t{cpu})}};
        // CPUs that neither list names get no cluster type, as do all of them when the lists are
        // missing or malformed.
        if (const auto found = clusters.find(cpu); found != clusters.end())
            properties["cluster-type"] =
                PropertyValue(std::vector<std::uint8_t>{static_cast<std::uint8_t>(found->second)});
        registry.add(entryClass, std::move(properties), processors);
    }
    return processors;
}

}  // namespace pellucor::platform
