/*
 * Turns the kernel's running counters and a few system calls into readings on request. CPU and
 * network figures are the advance of the counters between two calls, so each call stores its fresh
 * counters first and gives nothing when the stored ones cannot be compared with them; a reset
 * drops the stored ones. Memory, GPU and disk readings keep nothing between calls. Core kinds come
 * from the device tree and, like the answer whether a GPU reports, are worked out once per
 * process.
 */
#include "kit/system/stats/system_stats_probe.h"

#include <sys/statvfs.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace pellucor::kit {
namespace {

// Up, loopback, point-to-point and running; counted when up and running only.
constexpr std::uint32_t interfaceFlagMask = 0x59;
// Flags 0x43 masked give 0x41 and count; a loopback interface with 0x49 keeps its 0x08 bit and
// does not. An interface without flags is not counted.
constexpr std::uint32_t interfaceFlagsCounted = 0x41;
// Linux's names for wired and wireless links ("en…" as predictable names).
constexpr std::string_view countedInterfacePrefixes[] = {"en", "eth", "wl"};
// A packet count that fell reads as a huge advance: the counters were reset.
constexpr std::uint32_t packetResetAdvance = 0x7fffffff;
// In seconds. Rates need a longer interval than this, since dividing by a tiny or zero one would
// give wild figures.
constexpr double leastNetworkInterval = 0.05;

// The negated comparison makes a NaN elapsed time count as stale.
bool isStale(double elapsed, double limit) { return !(elapsed < limit); }

}  // namespace

std::optional<SystemStatsProbe::Memory> SystemStatsProbe::memory() const {
    const auto memory = kernel_.memory();
    if (!memory) return std::nullopt;
    Memory out;
    out.total = memory->total;
    out.used = memory->total - memory->available;
    // Without pressure figures the level is taken as 1, normal, so the rest of the reading is
    // still given.
    out.pressure = SystemStatsPressure::fromKernelLevel(kernel_.memoryPressureLevel().value_or(1));
    out.swapUsed = memory->swapTotal - memory->swapFree;
    return out;
}

std::optional<SystemStatsProbe::CPU> SystemStatsProbe::cpu(double now, double staleLimit) {
    auto ticks = kernel_.processorTicks();
    if (!ticks) return std::nullopt;
    // Ticks and time are replaced before any check, so a call that gives nothing still becomes the
    // base for the next one.
    const auto old = std::exchange(previousTicks_, std::move(*ticks));
    const auto oldTime = std::exchange(previousTicksTime_, now);
    const auto& fresh = previousTicks_;
    // The sizes differ on the first reading, after a reset and when the number of processors
    // changed; the loop below relies on both lists having the same length.
    if (isStale(now - oldTime, staleLimit) || old.size() != fresh.size()) return std::nullopt;

    CPU out;
    std::uint64_t userSum = 0, systemSum = 0, totalSum = 0;
    for (std::size_t at = 0; at + 3 < fresh.size(); at += 4) {
        // The subtraction stays in 32 bits, so a wrapped counter still gives its true advance:
        // from 4294967290 to 4 is 10 ticks.
        const auto advance = [&](std::size_t field) -> std::uint32_t { return fresh[at + field] - old[at + field]; };
        // Advances of 20 user, 10 system, 60 idle and 10 nice make 30 for userNice, 40 busy and
        // 100 in total, so this core reads 0.4.
        const std::uint64_t userNice = std::uint64_t{advance(0)} + advance(3);
        const std::uint64_t busy = userNice + advance(1);
        const std::uint64_t total = busy + advance(2);
        out.cores.push_back(total == 0 ? 0.0 : static_cast<double>(busy) / static_cast<double>(total));
        userSum += userNice;
        systemSum += advance(1);
        totalSum += total;
    }
    // No processor advanced by a single tick, so there is nothing to divide by.
    if (totalSum == 0) return std::nullopt;
    out.user = static_cast<double>(userSum) / static_cast<double>(totalSum);
    out.system = static_cast<double>(systemSum) / static_cast<double>(totalSum);
    out.total = std::min(1.0, out.user + out.system);
    return out;
}

bool SystemStatsProbe::hasCountedName(std::string_view name) {
    return std::ranges::any_of(countedInterfacePrefixes,
                               [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool SystemStatsProbe::counts(const KernelCounters::Interface& interface) {
    return (interface.flags & interfaceFlagMask) == interfaceFlagsCounted && hasCountedName(interface.name);
}

std::optional<SystemStatsProbe::Rates> SystemStatsProbe::network(double now, double staleLimit) {
    const auto interfaces = kernel_.interfaces(hasCountedName);
    if (!interfaces) return std::nullopt;
    std::map<std::string, NetworkCount> fresh;
    for (const auto& interface : *interfaces) {
        if (!counts(interface)) continue;
        fresh[interface.name] = {interface.receivedBytes, interface.sentBytes,
                                 static_cast<std::uint32_t>(interface.receivedPackets + interface.sentPackets)};
    }
    const auto old = std::exchange(previousNetwork_, fresh);
    const auto elapsed = now - std::exchange(previousNetworkTime_, now);
    // The old counts are empty on the first call, after a reset and after a reading without any
    // counted interface.
    if (old.empty() || !(elapsed > leastNetworkInterval) || isStale(elapsed, staleLimit)) return std::nullopt;

    std::uint64_t down = 0, up = 0;
    for (const auto& [name, count] : fresh) {
        const auto before = old.find(name);
        // An interface that has just appeared has no base yet; it adds to the rates from the next
        // reading on.
        if (before == old.end()) continue;
        // A packet count falling from 1000 to 10 wraps to an advance of 4294966306. The interface
        // is then left out, as its byte counts would otherwise wrap to huge advances too.
        if (static_cast<std::uint32_t>(count.packets - before->second.packets) >= packetResetAdvance) continue;
        down += static_cast<std::uint32_t>(count.received - before->second.received);
        up += static_cast<std::uint32_t>(count.sent - before->second.sent);
    }
    return Rates{static_cast<double>(down) / elapsed, static_cast<double>(up) / elapsed};
}

std::optional<double> SystemStatsProbe::gpu() const {
    std::optional<double> result;
    for (const auto percent : kernel_.graphicsBusyPercentages()) {
        const auto value = std::min(std::max(percent / 100, 0.0), 1.0);
        // The busiest device decides; with no device reporting, the result stays absent rather
        // than 0.
        result = std::max(result.value_or(0), value);
    }
    return result;
}

std::optional<SystemStatsProbe::Space> SystemStatsProbe::readDisk(const std::filesystem::path& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
    // The block counts are in units of f_frsize, with f_bsize used when that is zero. Multiplying
    // as long double avoids the wrap a 64-bit integer product could have.
    const auto unit = static_cast<long double>(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    const auto clamp = [](long double bytes) {
        return static_cast<std::int64_t>(std::min<long double>(bytes, static_cast<long double>(INT64_MAX)));
    };
    const auto total = clamp(static_cast<long double>(volume.f_blocks) * unit);
    // A file system that reports no blocks has no meaningful share of free space.
    if (total < 1) return std::nullopt;
    const auto available = clamp(static_cast<long double>(volume.f_bavail) * unit);
    return Space{std::min(total, std::max<std::int64_t>(0, available)), total};
}

void SystemStatsProbe::reset() {
    // The stored times can stay: empty counters alone make the next CPU and network calls give
    // nothing and start afresh.
    previousTicks_.clear();
    previousNetwork_.clear();
}

std::vector<SystemStatsCoreKind> SystemStatsProbe::coreKinds(platform::IORegistry& registry) {
    const auto processors = registry.entryFromPath("IODeviceTree:/cpus");
    if (processors == 0) return {};
    std::map<std::int64_t, SystemStatsCoreKind> kinds;
    if (const auto children = registry.children(processors, "IODeviceTree")) {
        for (const auto child : *children) {
            const auto id = registry.property(child, "logical-cpu-id");
            const auto* number = id ? id->asInteger() : nullptr;
            // A damaged tree's id past any machine's CPUs would size the list.
            if (number && *number >= 0 && *number < 65536) {
                const auto cluster = registry.property(child, "cluster-type");
                const auto* data = cluster ? cluster->asData() : nullptr;
                auto kind = SystemStatsCoreKind::unknown;
                if (data && !data->empty() && data->front() == 'E') kind = SystemStatsCoreKind::efficiency;
                if (data && !data->empty() && data->front() == 'P') kind = SystemStatsCoreKind::performance;
                kinds[*number] = kind;
            }
            // Every child is released, also one whose id was missing or out of range.
            registry.release(child);
        }
    }
    registry.release(processors);
    if (kinds.empty()) return {};
    // The list is indexed by CPU id and sized by the largest one, the map's last key. Ids 0 and 2
    // give three entries, with entry 1 left unknown.
    std::vector<SystemStatsCoreKind> out(static_cast<std::size_t>(kinds.rbegin()->first) + 1,
                                         SystemStatsCoreKind::unknown);
    for (const auto& [cpu, kind] : kinds)
        out[static_cast<std::size_t>(cpu)] = kind;
    return out;
}

const std::vector<SystemStatsCoreKind>& SystemStatsProbe::coreKinds() {
    static const auto kinds = coreKinds(platform::IORegistry::shared());
    return kinds;
}

std::pair<std::int64_t, std::int64_t> SystemStatsProbe::coreCounts() {
    const auto& kinds = coreKinds();
    // Efficiency cores come first in the pair; cores of unknown kind are in neither count.
    return {std::ranges::count(kinds, SystemStatsCoreKind::efficiency),
            std::ranges::count(kinds, SystemStatsCoreKind::performance)};
}

bool SystemStatsProbe::reportsGPU() {
    // Asked of a temporary probe on the first call; a device that starts reporting later does not
    // change the answer.
    static const bool reports = SystemStatsProbe().gpu().has_value();
    return reports;
}

}  // namespace pellucor::kit
