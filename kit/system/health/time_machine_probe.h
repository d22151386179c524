#pragma once

// One reading of the backup service on request: the backup tool's status and
// destinations (two runs of it) and the latest backup from the service's
// preferences file; and the texts a view shows for a reading. No state, no
// timer: the caller reads when it likes, off the main thread.

#include <cstdint>
#include <string>

#include "kit/system/health/time_machine.h"
#include "platform/calendar/calendar.h"

namespace pellucor::kit {

struct TimeMachineProbe {
    static constexpr const char* tool = "/usr/bin/tmutil";
    static constexpr const char* preferencesPath = "/Library/Preferences/com.apple.TimeMachine.plist";
    // A preferences file is a few kilobytes; one past this is not read.
    static constexpr std::size_t preferencesLimit = 8u << 20;

    struct Sources {
        std::string tool = TimeMachineProbe::tool;
        std::string preferences = preferencesPath;
    };

    static TimeMachineReading read();
    static TimeMachineReading read(const Sources& sources);
};

namespace TimeMachineText {
// "1.2 GB of 3.4 GB"; negative counts read as zero.
std::string copied(std::int64_t bytes, std::int64_t total, const std::string& locale);
// The medium date and short time, "Today" and "Yesterday" where they apply.
std::string when(platform::Date date, const platform::Calendar& calendar);
// "Less than a minute left", "About 2 hr left".
std::string remaining(double seconds, const std::string& locale);
}  // namespace TimeMachineText

}  // namespace pellucor::kit
