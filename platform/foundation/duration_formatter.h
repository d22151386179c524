#pragma once

// Writes a length of time the way a locale writes one, in two forms: the
// positional clock form of hours and minutes ("1:35", "0:45") and the
// abbreviated units form ("1 hr, 35 min", "1 hr"), which leaves out units
// whose value is zero. Seconds are dropped in both.

#include <optional>
#include <string>

namespace pellucor::platform {

struct DurationFormatter {
    DurationFormatter() = delete;

    // `locale` none: the user's (the process's default) locale.
    static std::string clock(double seconds, const std::optional<std::string>& locale = std::nullopt);
    static std::string abbreviated(double seconds, const std::optional<std::string>& locale = std::nullopt);
};

}  // namespace pellucor::platform
