#pragma once

// What `pellucor sky` and `pellucor almanac` share: the zone and day they are
// asked about, a calendar in that zone, and local times written the same way
// whatever the user's locale.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/calendar.h>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

struct AlmanacToolOptions {
    std::string zone;
    // The instant asked about: now, or the start of --date's day.
    platform::Date instant;
    bool dateGiven = false;
    std::optional<double> latitude;
    std::optional<double> longitude;

    // Reads --zone Z, --date YYYY-MM-DD and, when `place`, --lat L --lon L,
    // and refuses any word; a message for `fail` when an argument is wrong.
    static std::optional<AlmanacToolOptions> parse(const ToolOptionValues& given, const ToolCommand::Arguments& words,
                                                   bool place, std::string& problem);

    // Gregorian, in the zone, Monday or Sunday first as the process's locale has it.
    std::unique_ptr<icu::Calendar> calendar() const;
    // "14:05", "2025-06-21", "2025-06-21 14:05" in the zone.
    std::string time(platform::Date date) const;
    // The same in another zone.
    static std::string time(const std::string& zone, platform::Date date);
    std::string day(platform::Date date) const;
    std::string dayAndTime(platform::Date date) const;
    // What the user typed, within one line of ours: controls and bytes that
    // are no UTF-8 as \xHH.
    static std::string quoted(std::string_view text);
};

}  // namespace pellucor::kit
