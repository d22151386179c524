// The text `pellucor stats` prints for one sample: rates as the network
// speed text writes them ("0 KB/s", "1.5 KB/s"), swap as the health text
// does, "none" for nothing.

#pragma once

#include <optional>
#include <string>

#include "kit/system/stats/disk_activity.h"
#include "kit/system/stats/system_stats_records.h"

namespace pellucor::kit::StatsText {

std::string sample(const SystemStatsReading& reading, const std::optional<DiskActivityRates>& disk,
                   const std::string& locale);

}  // namespace pellucor::kit::StatsText
