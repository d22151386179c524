#pragma once

// The plain values that carry the machine's statistics from the probe to the
// sampler and on to the views: which statistics are wanted, the memory
// pressure, one reading of everything, and a bounded history for charts.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

// A set of statistic kinds as bits; any raw value is a valid set.
struct SystemStatsParts {
    std::int64_t rawValue = 0;

    static const SystemStatsParts cpu, memory, network, gpu, disk, all;
    // Each named single member, in bit order.
    static const SystemStatsParts members[5];

    constexpr SystemStatsParts() = default;
    constexpr explicit SystemStatsParts(std::int64_t raw) : rawValue(raw) {}

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(SystemStatsParts other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isDisjoint(SystemStatsParts other) const { return (rawValue & other.rawValue) == 0; }
    constexpr SystemStatsParts operator|(SystemStatsParts other) const {
        return SystemStatsParts(rawValue | other.rawValue);
    }
    constexpr SystemStatsParts operator&(SystemStatsParts other) const {
        return SystemStatsParts(rawValue & other.rawValue);
    }
    constexpr SystemStatsParts operator^(SystemStatsParts other) const {
        return SystemStatsParts(rawValue ^ other.rawValue);
    }
    constexpr SystemStatsParts subtracting(SystemStatsParts other) const {
        return SystemStatsParts(rawValue & ~other.rawValue);
    }
    constexpr SystemStatsParts& operator|=(SystemStatsParts other) {
        rawValue |= other.rawValue;
        return *this;
    }
    constexpr void remove(SystemStatsParts other) { rawValue &= ~other.rawValue; }
    constexpr bool operator==(const SystemStatsParts&) const = default;
};

inline constexpr SystemStatsParts SystemStatsParts::cpu{1};
inline constexpr SystemStatsParts SystemStatsParts::memory{2};
inline constexpr SystemStatsParts SystemStatsParts::network{4};
inline constexpr SystemStatsParts SystemStatsParts::gpu{8};
inline constexpr SystemStatsParts SystemStatsParts::disk{16};
inline constexpr SystemStatsParts SystemStatsParts::all{31};
inline constexpr SystemStatsParts SystemStatsParts::members[5] = {cpu, memory, network, gpu, disk};

enum class SystemStatsPressureCase : std::uint8_t { normal, warning, critical };
class SystemStatsPressure : public RawValueEnum<SystemStatsPressure, SystemStatsPressureCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SystemStatsPressureCase;
    static constexpr auto rawValues =
        rawValueTable<SystemStatsPressureCase>({{normal, "normal"}, {warning, "warning"}, {critical, "critical"}});

    // The kernel's level: 1 normal, 2 warning, 4 critical.
    static SystemStatsPressure fromKernelLevel(std::int32_t level);
};

enum class SystemStatsCoreKind : std::uint8_t { efficiency, performance, unknown };

struct SystemStatsReading {
    std::optional<double> cpu;
    std::optional<double> cpuUser;
    std::optional<double> cpuSystem;
    std::vector<double> cores;
    std::optional<std::uint64_t> memoryUsed;
    std::uint64_t memoryTotal = physicalMemory();
    SystemStatsPressure pressure = SystemStatsPressure::normal;
    std::uint64_t swapUsed = 0;
    std::optional<double> down;
    std::optional<double> up;
    std::optional<double> gpu;
    std::optional<std::int64_t> diskFree;
    std::optional<std::int64_t> diskTotal;

    std::optional<double> memory() const;
    std::optional<double> diskUsed() const;

    bool operator==(const SystemStatsReading&) const = default;

    // The machine's physical memory in bytes.
    static std::uint64_t physicalMemory();
};

struct SystemStatsHistory {
    static constexpr std::int64_t defaultCapacity = 60;
    using Series = std::vector<std::optional<double>>;

    explicit SystemStatsHistory(std::int64_t capacity = defaultCapacity);

    std::int64_t capacity() const { return capacity_; }
    Series cpu, memory, gpu, down, up;

    // One point per series; statistics not in `parts` are absent points.
    void append(const SystemStatsReading& reading, SystemStatsParts parts);
    // Empty points for missed samples; as many as the capacity or more empties
    // the history, since nothing would be left to draw.
    void appendGap(std::int64_t slots);

    bool operator==(const SystemStatsHistory&) const = default;

  private:
    void trim();
    std::int64_t capacity_;
};

}  // namespace pellucor::kit
