#pragma once

// The top-applications list as a view shows it: usages ordered by CPU or
// memory and cut to a length, bar lengths, and the share and memory texts.
// Pure functions; texts are written in the locale given (an ICU name, empty
// for the process's own).

#include <cstdint>
#include <string>
#include <vector>

#include "kit/system/apps/top_apps_probe.h"
#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class TopAppsSortCase { cpu, memory };

class TopAppsSort : public RawValueEnum<TopAppsSort, TopAppsSortCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum TopAppsSortCase;
    static constexpr auto rawValues = rawValueTable<TopAppsSortCase>({{cpu, "cpu"}, {memory, "memory"}});

    std::string title() const;
};

namespace TopAppsRanking {

// Stable: by the measure, then the other measure, then the names in the
// file browser's order; at most `count` (none for 0 or less).
std::vector<TopAppsUsage> top(std::vector<TopAppsUsage> usages, TopAppsSort by, std::int64_t count);
// Each value over the largest of `floor` and the values, within 0...1.
std::vector<double> bars(const std::vector<double>& values, double floor);

}  // namespace TopAppsRanking

namespace TopAppsText {

// "4.2%" below ten percent, "12%" from there; zero without decimals.
std::string share(double fraction, const std::string& locale = "");
// In units of 1,024, zero spelled out.
std::string memory(std::uint64_t bytes, const std::string& locale = "");

}  // namespace TopAppsText

}  // namespace pellucor::kit
