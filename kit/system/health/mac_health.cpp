/*
 * Collects one reading of heat, memory, swap and start time, and turns such values into short
 * texts and severity levels. MacHealthProbe::read asks its two kernel sources and the platform's
 * thermal state afresh at each call, and fills gaps with defaults instead of failing. The text
 * functions know nothing of the probe: they take plain values, and swapLevel yields the level that
 * status takes as its last argument.
 */
#include "kit/system/health/mac_health.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/calendar/date_formats.h"
#include "platform/desktop/thermal_state.h"
#include "platform/foundation/byte_count_formatter.h"

namespace pellucor::kit {
namespace {

constexpr double gibibyte = 1073741824.0;
constexpr double sixDays = 518400;

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which would turn into a huge number once unsigned, so both
    // values are checked before the casts. 4194304 pages of 4096 bytes give 16 GiB; 0 means
    // unknown.
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

}  // namespace

MacHeat macHeat(std::int64_t thermalState) {
    // The range is checked before the cast, which would otherwise produce a MacHeat that no case
    // handles.
    return thermalState >= 0 && thermalState <= 3 ? static_cast<MacHeat>(thermalState) : MacHeat::normal;
}

std::string title(MacHeat heat) {
    switch (heat) {
        case MacHeat::fair:
            return "Fair";
        case MacHeat::serious:
            return "Serious";
        case MacHeat::critical:
            return "Critical";
        case MacHeat::normal:
            break;
    }
    return "Normal";
}

MacHealthLevel level(MacHeat heat) {
    // Fair heat still counts as calm; colour starts at serious.
    return heat == MacHeat::critical  ? MacHealthLevel::high
           : heat == MacHeat::serious ? MacHealthLevel::raised
                                      : MacHealthLevel::calm;
}

std::optional<MacHealthLevel> decodedHealthLevel(std::int64_t value) {
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<MacHealthLevel>(value);
}

MacHealthReading MacHealthProbe::read() {
    const auto memory = stats_.memory();
    MacHealthReading reading;
    reading.bootTime = bootTime();
    reading.heat = macHeat(platform::ThermalState::current());
    if (memory) {
        reading.memoryUsed = memory->used;
        reading.memoryTotal = memory->total;
        reading.pressure = memory->pressure;
        reading.swapUsed = memory->swapUsed;
    } else {
        // Without memory figures only the total can be had another way. Used memory stays none,
        // pressure normal and swap 0.
        reading.memoryTotal = physicalMemory();
    }
    return reading;
}

std::optional<platform::Date> MacHealthProbe::bootTime() const {
    const auto seconds = kernel_.bootTime();
    // A zero or negative time is treated as unknown, so it never appears as a start in 1970 or
    // earlier.
    if (!seconds || *seconds <= 0) return std::nullopt;
    return platform::Date::fromUnixTime(static_cast<double>(*seconds));
}

MacHealthText::Status MacHealthText::status(MacHeat heat, SystemStatsPressure pressure, MacHealthLevel swap) {
    // The order is the ranking: both high states come before the raised ones, and heat comes
    // before memory at the same severity. Serious heat with critical pressure therefore says "Out
    // of memory", not "Running hot".
    if (heat == MacHeat::critical) return {"Very hot", MacHealthLevel::high};
    if (pressure == SystemStatsPressure::critical) return {"Out of memory", MacHealthLevel::high};
    if (heat == MacHeat::serious) return {"Running hot", MacHealthLevel::raised};
    if (pressure == SystemStatsPressure::warning) return {"Memory is tight", MacHealthLevel::raised};
    if (swap != MacHealthLevel::calm) return {"Swapping a lot", MacHealthLevel::raised};
    return {"Running smoothly", MacHealthLevel::calm};
}

MacHealthLevel MacHealthText::swapLevel(std::uint64_t used, std::uint64_t memoryTotal) {
    // Raised from half the memory on: 8 GiB of swap on a 16 GiB machine. An unknown total of 0
    // must be excluded, since any use, even none, would reach half of it.
    return memoryTotal != 0 && used >= (memoryTotal >> 1) ? MacHealthLevel::raised : MacHealthLevel::calm;
}

std::string MacHealthText::pressureTitle(SystemStatsPressure pressure) {
    return pressure == SystemStatsPressure::critical  ? "Critical"
           : pressure == SystemStatsPressure::warning ? "Elevated"
                                                      : "Normal";
}

MacHealthLevel MacHealthText::pressureLevel(SystemStatsPressure pressure) {
    return pressure == SystemStatsPressure::critical  ? MacHealthLevel::high
           : pressure == SystemStatsPressure::warning ? MacHealthLevel::raised
                                                      : MacHealthLevel::calm;
}

std::string MacHealthText::memory(std::uint64_t used, std::uint64_t total, const std::string& locale) {
    const double usedGB = static_cast<double>(used) / gibibyte;
    const double totalGB = std::round(static_cast<double>(total) / gibibyte);
    // From 99.95 on, one decimal would round up to "100.0", so the decimal is dropped there: 99.9
    // keeps it, 99.96 becomes 100.
    const int digits = usedGB < 99.95 ? 1 : 0;
    return platform::DateFormats::decimal(usedGB, digits, digits, locale) + " of " +
           platform::DateFormats::decimal(totalGB, 0, 0, locale) + " GB";
}

// Byte counts are written in the platform's memory style, which has no locale
// of its own here.
std::string MacHealthText::bytes(std::uint64_t bytes, const std::string&) {
    if (bytes == 0) return "None";
    // Values above the signed maximum are capped first, as the cast would make them negative.
    const auto clamped = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX));
    return platform::ByteCountFormatter::string(clamped, platform::ByteCountFormatter::Style::memory);
}

std::string MacHealthText::uptime(double seconds, const std::string& locale) {
    using Unit = platform::DateFormats::DurationUnit;
    // 90000 s are written in days and hours (1 and 1), 4320 s in hours and minutes (1 and 12).
    const auto units = seconds >= 86400 ? std::vector{Unit::day, Unit::hour} : std::vector{Unit::hour, Unit::minute};
    // Less than a minute counts as zero. The second test also turns a NaN into 0, because it fails
    // every comparison.
    const double value = seconds < 60 || !(seconds > 0) ? 0 : seconds;
    return platform::DateFormats::duration(value, units, 2, locale);
}

std::string MacHealthText::since(platform::Date date, platform::Date now, const platform::Calendar& calendar) {
    // Under six days a weekday name cannot be confused with the same day a week earlier. A date
    // later than now gives a negative difference and counts as recent.
    const bool recent = now - date < sixDays;
    return platform::DateFormats::skeleton(date, calendar, recent ? "EEEjmm" : "dMMM");
}

}  // namespace pellucor::kit
