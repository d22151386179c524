#pragma once

// The Mac's health at a glance: how hot it runs, how hard memory is pressed,
// memory and swap in use, and when it started; with the texts and the
// three-step severity a view colours. One reading on request, nothing kept
// between readings; the texts are pure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "kit/system/stats/system_stats_probe.h"
#include "platform/calendar/calendar.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

enum class MacHeat : std::int64_t { normal = 0, fair = 1, serious = 2, critical = 3 };
enum class MacHealthLevel : std::int64_t { calm = 0, raised = 1, high = 2 };

// The platform's thermal state (0 to 3); any other value is normal.
MacHeat macHeat(std::int64_t thermalState);
std::string title(MacHeat heat);
MacHealthLevel level(MacHeat heat);
// The level's number, and a number back (none outside 0 to 2).
inline std::int64_t encoded(MacHealthLevel level) { return static_cast<std::int64_t>(level); }
std::optional<MacHealthLevel> decodedHealthLevel(std::int64_t value);

struct MacHealthReading {
    std::optional<platform::Date> bootTime;
    MacHeat heat = MacHeat::normal;
    SystemStatsPressure pressure = SystemStatsPressure::normal;
    std::optional<std::uint64_t> memoryUsed;
    std::uint64_t memoryTotal = 0;
    std::uint64_t swapUsed = 0;
    bool operator==(const MacHealthReading&) const = default;
};

class MacHealthProbe {
  public:
    // `root` holds the kernel's /proc files ("/" for this machine).
    explicit MacHealthProbe(std::filesystem::path root = "/") : stats_(root), kernel_(std::move(root)) {}

    MacHealthReading read();
    std::optional<platform::Date> bootTime() const;

  private:
    SystemStatsProbe stats_;
    KernelCounters kernel_;
};

namespace MacHealthText {
struct Status {
    std::string text;
    MacHealthLevel level = MacHealthLevel::calm;
    bool operator==(const Status&) const = default;
};
Status status(MacHeat heat, SystemStatsPressure pressure, MacHealthLevel swap);
MacHealthLevel swapLevel(std::uint64_t used, std::uint64_t memoryTotal);
std::string pressureTitle(SystemStatsPressure pressure);
MacHealthLevel pressureLevel(SystemStatsPressure pressure);
// "5.2 of 16 GB", in units of 2^30 bytes.
std::string memory(std::uint64_t used, std::uint64_t total, const std::string& locale);
// "None" for no swap, else a memory-style byte count.
std::string bytes(std::uint64_t bytes, const std::string& locale);
// "3 days, 4 hr" or "5 hr, 12 min".
std::string uptime(double seconds, const std::string& locale);
// "Tue 9:41 AM" within six days, else "3 May".
std::string since(platform::Date date, platform::Date now, const platform::Calendar& calendar);
}  // namespace MacHealthText

}  // namespace pellucor::kit
