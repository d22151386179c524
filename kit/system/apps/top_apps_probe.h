#pragma once

// How much CPU and memory each of the user's applications uses. A sample
// walks the user's processes, charges each to an owner (its application by
// path, a running application by name, the nearest user application up its
// parents) and sums them per owner; CPU is the share of the whole machine
// since the previous sample. One probe per caller; calls on one probe must
// not overlap.
//
// Linux has no application bundles, so what is left is the system only when
// the process table says so (kernel threads, the init system's services for
// root); anything else the user runs is an application of its own, named by
// the desktop entry that launches its executable, else by the executable.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/system/apps/desktop_entry_index.h"
#include "kit/system/apps/process_table.h"
#include "kit/system/apps/top_apps_owner.h"

namespace pellucor::kit {

struct TopAppsRunningApp {
    std::int32_t pid = 0;
    std::string name;
    friend bool operator==(const TopAppsRunningApp&, const TopAppsRunningApp&) = default;
};

struct TopAppsUsage {
    std::string key;
    std::string name;
    std::optional<std::string> bundlePath;
    double cpu = 0;  // 0...1 of the whole machine
    std::uint64_t memory = 0;
    std::int64_t processes = 0;
    friend bool operator==(const TopAppsUsage&, const TopAppsUsage&) = default;
};

struct TopAppsSample {
    std::vector<TopAppsUsage> usages;  // one per owner, in no set order
    bool hasCPU = false;
    std::int64_t processCount = 0;
    friend bool operator==(const TopAppsSample&, const TopAppsSample&) = default;
};

class TopAppsProbe {
  public:
    // Samples closer than this carry no CPU (too short to measure), and so
    // do samples further apart than `longestGap` (the machine slept).
    static constexpr double shortestGap = 100000000;   // ns
    static constexpr double longestGap = 60000000000;  // ns
    static constexpr int parentWalkLimit = 12;

    explicit TopAppsProbe(std::shared_ptr<const ProcessTable> table = std::make_shared<ProcProcessTable>(),
                          std::optional<DesktopEntryIndex> desktopEntries = std::nullopt);

    TopAppsSample sample(const std::set<std::string>& regularApps, const std::vector<TopAppsRunningApp>& running);
    // Forgets the previous sample; the names stay.
    void reset();

    struct Seen {
        TopAppsOwner owner;
        std::uint64_t cpuTime = 0;
        std::uint64_t started = 0;
    };

  private:
    struct Lookups;
    std::optional<TopAppsOwner> resolveOwner(std::int32_t pid, const std::set<std::string>& regularApps,
                                             Lookups& lookups);
    std::optional<TopAppsOwner> userApp(std::int32_t pid, const std::set<std::string>& regularApps) const;
    std::optional<std::int32_t> parentOf(std::int32_t pid) const;
    const std::pair<std::string, std::optional<std::string>>& nameOf(const TopAppsOwner& owner);
    TopAppsOwner ownOwner(const std::string& path, TopAppsOwner program);

    std::shared_ptr<const ProcessTable> table_;
    std::unordered_map<std::int32_t, Seen> previous_;
    std::uint64_t previousTime_ = 0;
    std::unordered_map<std::string, std::pair<std::string, std::optional<std::string>>> names_;
    double timebase_;
    // Read from the applications folders at the first process that needs it.
    std::optional<DesktopEntryIndex> desktopEntries_;
};

}  // namespace pellucor::kit
