#pragma once

// One reading of the machine's running statistics on request: CPU load in
// total and per core, memory with pressure and swap, network rates, GPU
// utilisation and the startup volume's space. CPU and network are rates over
// the time since the previous request, so the probe keeps the previous
// counters; it is not safe for concurrent use (its owner calls it from one
// queue). An absent value means no reading this time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/system/stats/kernel_counters.h"
#include "kit/system/stats/system_stats_records.h"
#include "platform/desktop/io_registry.h"

namespace pellucor::kit {

class SystemStatsProbe {
  public:
    // Without a reading for this long, CPU and network rates are not given:
    // the counters' advance no longer describes the moment.
    static constexpr double standardStaleLimit = 8;

    struct CPU {
        double total = 0;
        double user = 0;
        double system = 0;
        std::vector<double> cores;
        bool operator==(const CPU&) const = default;
    };
    struct Memory {
        std::uint64_t used = 0;
        std::uint64_t total = 0;
        SystemStatsPressure pressure = SystemStatsPressure::normal;
        std::uint64_t swapUsed = 0;
        bool operator==(const Memory&) const = default;
    };
    struct NetworkCount {
        std::uint32_t received = 0;
        std::uint32_t sent = 0;
        std::uint32_t packets = 0;
    };
    struct Rates {
        double down = 0;
        double up = 0;
        bool operator==(const Rates&) const = default;
    };
    struct Space {
        std::int64_t free = 0;
        std::int64_t total = 0;
        bool operator==(const Space&) const = default;
    };

    explicit SystemStatsProbe(std::filesystem::path root = "/") : kernel_(std::move(root)) {}

    std::optional<Memory> memory() const;
    // `now` is seconds of uptime on one clock for every call; readings more
    // than `staleLimit` apart give nothing (and prime the next one).
    std::optional<CPU> cpu(double now, double staleLimit = standardStaleLimit);
    std::optional<Rates> network(double now, double staleLimit = standardStaleLimit);
    std::optional<double> gpu() const;
    // The space of the volume holding `path` ("/" below the probe's root).
    static std::optional<Space> readDisk(const std::filesystem::path& path = "/");
    std::optional<Space> disk() const { return readDisk(kernel_.root()); }
    void reset();

    // Of this machine, computed once per process.
    static const std::vector<SystemStatsCoreKind>& coreKinds();
    static std::pair<std::int64_t, std::int64_t> coreCounts();
    static bool reportsGPU();

    // The core kinds the registry's device tree gives: the children of
    // "IODeviceTree:/cpus" by "logical-cpu-id" and "cluster-type" (the
    // once-per-process value above is this on the machine's registry).
    static std::vector<SystemStatsCoreKind> coreKinds(platform::IORegistry& registry);
    // Interfaces counted: up and running, neither loopback nor point-to-point,
    // of a wired or wireless kind by name.
    static bool counts(const KernelCounters::Interface& interface);
    static bool hasCountedName(std::string_view name);

  private:
    KernelCounters kernel_;
    std::vector<std::uint32_t> previousTicks_;
    double previousTicksTime_ = 0;
    std::map<std::string, NetworkCount> previousNetwork_;
    double previousNetworkTime_ = 0;
};

}  // namespace pellucor::kit
