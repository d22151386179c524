#pragma once

// A disk-activity meter's pieces: the probe turns two readings of every disk's
// cumulative byte counters into read and write rates, the history keeps a
// bounded strip of rates for a graph, and the scale picks its top. The caller
// owns the timing and passes the time of each call.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "kit/system/stats/kernel_counters.h"

namespace pellucor::kit {

struct DiskActivityCounts {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    bool operator==(const DiskActivityCounts&) const = default;
};

struct DiskActivityRates {
    double read = 0;
    double write = 0;
    bool operator==(const DiskActivityRates&) const = default;

    static constexpr double activeThreshold = 500000;

    // Disks that came, went or whose counters fell (a reset or a new disk)
    // contribute nothing.
    static std::optional<DiskActivityRates> rates(const std::map<std::uint64_t, DiskActivityCounts>& earlier,
                                                  const std::map<std::uint64_t, DiskActivityCounts>& later,
                                                  double elapsed);
    static bool isActive(double read, double write) { return read + write >= activeThreshold; }
};

class DiskActivityProbe {
  public:
    // Samples further apart than this mean the caller was paused.
    static constexpr double staleLimit = 8;

    explicit DiskActivityProbe(std::filesystem::path root = "/") : kernel_(std::move(root)) {}

    std::map<std::uint64_t, DiskActivityCounts> counts() const;
    std::optional<DiskActivityRates> read(double now);
    void reset();

  private:
    KernelCounters kernel_;
    std::map<std::uint64_t, DiskActivityCounts> previous_;
    double previousTime_ = 0;
};

struct DiskActivityHistory {
    explicit DiskActivityHistory(std::int64_t capacity);

    std::int64_t capacity() const { return capacity_; }
    std::vector<std::optional<double>> read, write;

    void append(std::optional<double> readRate, std::optional<double> writeRate);
    void appendGap(std::int64_t slots);

    bool operator==(const DiskActivityHistory&) const = default;

  private:
    void trim();
    std::int64_t capacity_;
};

// The larger of `floor` and the largest finite rate in the lists: the top of
// a rate graph's scale.
double rateScaleCeiling(const std::vector<std::vector<std::optional<double>>>& lists, double floor);

namespace DiskActivityScale {
inline constexpr double floor = 1000000;
// The larger of the floor and the largest finite rate in the lists.
double ceiling(const std::vector<std::vector<std::optional<double>>>& lists);
}  // namespace DiskActivityScale

}  // namespace pellucor::kit
