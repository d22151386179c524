/*
 * Measures what the user's processes use and sums it up per owner. A sample reads the clock and
 * the process list, reuses the owner of a process it already knows or resolves a new one, and adds
 * the usage to that owner's total. What it saw then replaces the previous sample and is the base
 * for the next CPU shares. Names and desktop entries are looked up once and outlive a reset.
 */
#include "kit/system/apps/top_apps_probe.h"

#include <algorithm>

#include "kit/dev/activity/dev_text.h"
#include "platform/desktop/application_bundle.h"

namespace pellucor::kit {

namespace {

// Gives nothing when the key is missing or not a string; an empty string is passed on as it is,
// and the caller has to handle it.
std::optional<std::string> bundleText(const platform::ApplicationBundle& bundle, const char* key) {
    const platform::PropertyValue* value = bundle.infoValue(key);
    const std::string* text = value ? value->asString() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// Removes the last extension only: "My.Tool.app" gives "My.Tool". A name whose only dot is its
// first character stays whole.
std::string fileStem(const std::string& path) {
    std::string name = platform::fileDisplayName(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

// Built anew for a sample, so matches by name and by ancestor reflect the applications running at
// that moment. Only ancestors that are user applications are kept; the others are asked for again.
struct TopAppsProbe::Lookups {
    std::unordered_map<std::int32_t, std::string> names;
    std::map<std::string, TopAppsOwner> ownersByName;
    std::vector<std::string> ownerNames;
    std::unordered_map<std::int32_t, TopAppsOwner> ancestors;
};

TopAppsProbe::TopAppsProbe(std::shared_ptr<const ProcessTable> table, std::optional<DesktopEntryIndex> desktopEntries)
    : table_(std::move(table)), desktopEntries_(std::move(desktopEntries)) {
    const double timebase = table_->timebase();
    // Falls back to 1 for a timebase of zero or less, which would make elapsed times and CPU
    // shares meaningless.
    timebase_ = timebase > 0 ? timebase : 1.0;
}

// The next sample resolves the owners again and reports no CPU, because a previous time of zero
// stands for no sample.
void TopAppsProbe::reset() {
    previous_.clear();
    previousTime_ = 0;
}

std::optional<TopAppsOwner> TopAppsProbe::userApp(std::int32_t pid, const std::set<std::string>& regularApps) const {
    const auto path = table_->executablePath(pid);
    if (!path) return std::nullopt;
    TopAppsOwner owner = TopAppsGrouping::owner(decodedUtf8(*path), regularApps);
    if (owner.kind != TopAppsOwner::Kind::app || !TopAppsGrouping::isKnownApp(owner.identity, regularApps))
        return std::nullopt;
    return owner;
}

// A process that is its own parent counts as having none, so the walk does not stay on it.
std::optional<std::int32_t> TopAppsProbe::parentOf(std::int32_t pid) const {
    const auto parent = table_->parent(pid);
    if (!parent || *parent <= 0 || *parent == pid) return std::nullopt;
    return parent;
}

// The own path decides first, then the running name, then the nearest ancestor that is a user
// application. Nothing is returned for a process without a path that is not the system's; the
// caller leaves it out.
std::optional<TopAppsOwner> TopAppsProbe::resolveOwner(std::int32_t pid, const std::set<std::string>& regularApps,
                                                       Lookups& lookups) {
    const auto path = table_->executablePath(pid);
    // A kernel thread has no executable.
    if (!path) return table_->isSystem(pid) ? std::optional(TopAppsOwner::system()) : std::nullopt;
    TopAppsOwner own = TopAppsGrouping::owner(decodedUtf8(*path), regularApps);
    if (own.kind == TopAppsOwner::Kind::app && TopAppsGrouping::isKnownApp(own.identity, regularApps)) return own;

    if (const auto name = lookups.names.find(pid); name != lookups.names.end()) {
        if (const auto match = TopAppsGrouping::app(name->second, lookups.ownerNames))
            return lookups.ownersByName.at(*match);
    }

    auto parent = parentOf(pid);
    // Pids below 2 are not asked for. The step limit also ends the walk if the parents form a
    // loop, which can happen when pids are reused while it runs.
    for (int step = 0; parent && *parent >= 2 && step < parentWalkLimit; ++step) {
        if (const auto known = lookups.ancestors.find(*parent); known != lookups.ancestors.end()) return known->second;
        if (auto owner = userApp(*parent, regularApps)) {
            lookups.ancestors.emplace(*parent, *owner);
            return owner;
        }
        parent = parentOf(*parent);
    }
    // Here an own kind other than program is a service, or an application that is not the user's,
    // and both go to the system.
    if (table_->isSystem(pid) || own.kind != TopAppsOwner::Kind::program) return TopAppsOwner::system();
    return ownOwner(*path, std::move(own));
}

TopAppsOwner TopAppsProbe::ownOwner(const std::string& path, TopAppsOwner program) {
    // The standard folders are read when first needed, unless an index was given to the
    // constructor.
    if (!desktopEntries_) desktopEntries_ = DesktopEntryIndex::fromFolders(DesktopEntryIndex::standardFolders());
    const auto entry = desktopEntries_->launching(path);
    if (!entry) return program;
    TopAppsOwner owner{TopAppsOwner::Kind::app, entry->file};
    // The name has to be stored now: nameOf would otherwise take the desktop entry's path for a
    // bundle and try to open it.
    names_.try_emplace(owner.key(), entry->name, std::nullopt);
    return owner;
}

// Bundles are opened the first time their owner is named, and the result is kept even if that
// fails. Frameworks, programs and the system show their identity and have no bundle path.
const std::pair<std::string, std::optional<std::string>>& TopAppsProbe::nameOf(const TopAppsOwner& owner) {
    const std::string key = owner.key();
    if (const auto found = names_.find(key); found != names_.end()) return found->second;
    std::pair<std::string, std::optional<std::string>> entry{owner.identity, std::nullopt};
    if (owner.kind == TopAppsOwner::Kind::app || owner.kind == TopAppsOwner::Kind::bundle) {
        std::optional<std::string> name;
        // Other processes' bundles are outside input: the bundle reader
        // bounds the file and the property list's size and depth.
        if (const auto bundle = platform::ApplicationBundle::open(owner.identity)) {
            name = bundleText(*bundle, "CFBundleDisplayName");
            if (!name) name = bundleText(*bundle, "CFBundleName");
        }
        // Covers a bundle that cannot be opened, one without a name and one whose name is empty.
        if (!name || name->empty()) name = fileStem(owner.identity);
        entry = {TopAppsGrouping::readableName(*name), owner.identity};
    }
    return names_.emplace(key, std::move(entry)).first->second;
}

TopAppsSample TopAppsProbe::sample(const std::set<std::string>& regularApps,
                                   const std::vector<TopAppsRunningApp>& running) {
    const std::uint64_t now = table_->continuousTime();
    const std::vector<std::int32_t> pids = table_->userProcesses();
    // The clock is unsigned, so a time before the previous one is turned into no gap rather than a
    // huge one.
    const double elapsed =
        previousTime_ != 0 && now >= previousTime_ ? static_cast<double>(now - previousTime_) * timebase_ : 0;
    // At least one, because the share is divided by it.
    const int cores = std::max(table_->activeProcessors(), 1);
    const bool hasCPU = elapsed > shortestGap && elapsed < longestGap;

    Lookups lookups;
    for (const TopAppsRunningApp& app : running) {
        // Recorded even when the application has no bundle, so that resolveOwner can match its
        // name with those that do. If two applications share a name, the later one's owner is
        // kept.
        lookups.names[app.pid] = app.name;
        if (auto owner = userApp(app.pid, regularApps)) lookups.ownersByName.insert_or_assign(app.name, *owner);
    }
    for (const auto& [name, owner] : lookups.ownersByName)
        lookups.ownerNames.push_back(name);

    struct Totals {
        TopAppsOwner owner;
        double cpu = 0;
        std::uint64_t memory = 0;
        std::int64_t processes = 0;
    };
    // Kept in the order in which the owners are first met; the map beside it finds an owner's
    // place by its key.
    std::vector<Totals> totals;
    std::unordered_map<std::string, std::size_t> totalsByKey;
    std::unordered_map<std::int32_t, Seen> seen;
    seen.reserve(pids.size());

    for (const std::int32_t pid : pids) {
        const auto usage = table_->usage(pid);
        if (!usage) continue;
        std::optional<std::uint64_t> cpuBefore;
        TopAppsOwner owner;
        // A pid can be reused, so the start time must match as well. A known process keeps its
        // owner even if the known or running applications have changed since.
        if (const auto before = previous_.find(pid);
            before != previous_.end() && before->second.started == usage->started) {
            owner = before->second.owner;
            cpuBefore = before->second.cpuTime;
        } else if (auto resolved = resolveOwner(pid, regularApps, lookups)) {
            owner = std::move(*resolved);
        } else {
            // Not remembered either, so the next sample tries this process again.
            continue;
        }
        double share = 0;
        // A process without an earlier value, or whose counter went back, adds nothing. Half a
        // second of CPU time in one second on two cores is 0.5 / (1 * 2) = 0.25.
        if (hasCPU && cpuBefore && usage->cpuTime >= *cpuBefore)
            share = static_cast<double>(usage->cpuTime - *cpuBefore) * timebase_ / (elapsed * cores);
        const std::string key = owner.key();
        // The size is the index the new total is about to get; an owner already in the map keeps
        // its own.
        auto [slot, added] = totalsByKey.emplace(key, totals.size());
        if (added) totals.push_back({owner});
        Totals& total = totals[slot->second];
        total.cpu += share;
        total.memory += usage->footprint;
        total.processes += 1;
        // Comes last because it moves the owner, which the key and the total above still needed.
        seen[pid] = Seen{std::move(owner), usage->cpuTime, usage->started};
    }

    TopAppsSample result;
    result.hasCPU = hasCPU;
    result.processCount = static_cast<std::int64_t>(seen.size());
    // Replacing the whole map forgets the processes that have ended.
    previous_ = std::move(seen);
    previousTime_ = now;
    // Names are looked up once per owner here, not once per process. The CPU sum is cut to 1, the
    // whole machine.
    for (const Totals& total : totals) {
        const auto& [name, bundlePath] = nameOf(total.owner);
        result.usages.push_back(
            {total.owner.key(), name, bundlePath, std::min(total.cpu, 1.0), total.memory, total.processes});
    }
    return result;
}

}  // namespace pellucor::kit
