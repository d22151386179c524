#pragma once

// The charge of one battery in a power-supply folder, in percent, as the
// kernel's drivers give it: their own figure where it is in range, else the
// stored energy or charge over the full one, else a figure past 100 (a
// controller's 101, a driver's 150) taken as full, else the coarse level
// that some accessories give alone ("Low", "High"), as the power daemon
// maps it. None when nothing of it reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pellucor::platform {

class SysfsBatteryCharge {
  public:
    static std::optional<std::int64_t> percent(const std::filesystem::path& supply);
    // "Critical" 5, "Low" 10, "Normal" 55, "High" 70, "Full" 100; none else.
    static std::optional<std::int64_t> percentOfLevel(std::string_view level);
};

}  // namespace pellucor::platform
