/*
 * Derives the shares and levels that the readings leave open, and keeps the bounded history for
 * charts. A history gets one point in each of its five series at a time, absent where there is no
 * value, so that equal positions mean the same moment; trimming then drops the oldest points
 * beyond the capacity.
 */
#include "kit/system/stats/system_stats_records.h"

#include <unistd.h>
#include <algorithm>

namespace pellucor::kit {

// Levels between the named ones fall to the lower step: 3 is a warning, and 0 or less is normal.
SystemStatsPressure SystemStatsPressure::fromKernelLevel(std::int32_t level) {
    if (level >= 4) return critical;
    if (level >= 2) return warning;
    return normal;
}

std::optional<double> SystemStatsReading::memory() const {
    if (!memoryUsed) return std::nullopt;
    // The total can be 0 when the physical memory is unknown; the minimum of 1 avoids dividing by
    // it.
    return static_cast<double>(*memoryUsed) / static_cast<double>(std::max<std::uint64_t>(memoryTotal, 1));
}

std::optional<double> SystemStatsReading::diskUsed() const {
    if (!diskFree || !diskTotal || *diskTotal <= 0) return std::nullopt;
    return 1.0 - static_cast<double>(*diskFree) / static_cast<double>(*diskTotal);
}

std::uint64_t SystemStatsReading::physicalMemory() {
    static const std::uint64_t bytes = [] {
        // sysconf gives -1 on failure, which ends as 0 bytes. Both factors are widened first, as
        // long may have only 32 bits.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                         : std::uint64_t{0};
    }();
    return bytes;
}

SystemStatsHistory::SystemStatsHistory(std::int64_t capacity) : capacity_(std::max<std::int64_t>(capacity, 2)) {}

void SystemStatsHistory::append(const SystemStatsReading& reading, SystemStatsParts parts) {
    cpu.push_back(parts.contains(SystemStatsParts::cpu) ? reading.cpu : std::nullopt);
    memory.push_back(parts.contains(SystemStatsParts::memory) ? reading.memory() : std::nullopt);
    gpu.push_back(parts.contains(SystemStatsParts::gpu) ? reading.gpu : std::nullopt);
    const bool network = parts.contains(SystemStatsParts::network);
    down.push_back(network ? reading.down : std::nullopt);
    up.push_back(network ? reading.up : std::nullopt);
    trim();
}

void SystemStatsHistory::appendGap(std::int64_t slots) {
    if (slots <= 0) return;
    // Checked before inserting, so a very long gap never allocates its points.
    if (slots >= capacity_) {
        *this = SystemStatsHistory(capacity_);
        return;
    }
    for (auto* series : {&cpu, &memory, &gpu, &down, &up})
        series->insert(series->end(), slots, std::nullopt);
    trim();
}

void SystemStatsHistory::trim() {
    for (auto* series : {&cpu, &memory, &gpu, &down, &up}) {
        const auto excess = static_cast<std::int64_t>(series->size()) - capacity_;
        // The oldest points are at the front: 63 points with a capacity of 60 lose the first
        // three.
        if (excess > 0) series->erase(series->begin(), series->begin() + excess);
    }
}

}  // namespace pellucor::kit
