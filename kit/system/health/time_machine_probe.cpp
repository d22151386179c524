/*
 * Gathers one TimeMachineReading from three independent sources, two runs of the backup tool and
 * its preferences file, and writes the texts shown for it. The tool runs one after the other, each
 * with its own time limit, so a read blocks its caller for as long as both take. A source that
 * fails leaves its fields at their defaults.
 */
#include "kit/system/health/time_machine_probe.h"

#include <algorithm>
#include <cmath>

#include "kit/system/health/tool_output.h"
#include "platform/calendar/date_formats.h"
#include "platform/foundation/byte_count_formatter.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

TimeMachineReading TimeMachineProbe::read() { return read(Sources{}); }

TimeMachineReading TimeMachineProbe::read(const Sources& sources) {
    TimeMachineReading reading;
    if (const auto output = toolOutput(sources.tool, {"status", "-X"}, systemToolTimeout))
        reading.status = TimeMachineParse::status(*output);
    if (const auto output = toolOutput(sources.tool, {"destinationinfo", "-X"}, systemToolTimeout))
        reading.destinations = TimeMachineParse::destinations(*output);
    if (const auto file = platform::readFile(sources.preferences, preferencesLimit)) {
        // Access is recorded only after the file has decoded, so a readable file with broken
        // contents counts as no access.
        if (const auto preferences = platform::decodePropertyList(file.value())) {
            reading.lastBackup = TimeMachineParse::lastBackup(*preferences);
            reading.canReadPreferences = true;
        }
    }
    return reading;
}

// Byte counts are written in the platform's file style, which has no locale
// of its own here.
std::string TimeMachineText::copied(std::int64_t bytes, std::int64_t total, const std::string&) {
    using platform::ByteCountFormatter;
    return ByteCountFormatter::string(std::max<std::int64_t>(bytes, 0)) + " of " +
           ByteCountFormatter::string(std::max<std::int64_t>(total, 0));
}

std::string TimeMachineText::when(platform::Date date, const platform::Calendar& calendar) {
    return platform::DateFormats::relativeDateTime(date, calendar);
}

std::string TimeMachineText::remaining(double seconds, const std::string& locale) {
    using Unit = platform::DateFormats::DurationUnit;
    // The negated test also catches NaN.
    if (!(seconds >= 60)) return "Less than a minute left";
    const bool hours = seconds >= 3600;
    const double step = hours ? 3600 : 60;
    // Rounds to whole units: 5400 / 3600 = 1.5 becomes 2 hours, or 7200 seconds. The cap keeps an
    // infinite time, which the parser lets through, finite.
    const double rounded = std::round(std::min(seconds, 1e15) / step) * step;
    const auto units = hours ? std::vector{Unit::hour, Unit::minute} : std::vector{Unit::minute};
    return "About " + platform::DateFormats::duration(rounded, units, 1, locale) + " left";
}

}  // namespace pellucor::kit
