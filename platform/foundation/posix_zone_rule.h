#pragma once

// A zone written as a rule in TZ, as the C library reads one when TZ names
// no zoneinfo file: a standard name and offset ("<+0330>-3:30", "JST-9"),
// and optionally a daylight name, offset and the two yearly changes
// ("EST5EDT,M3.2.0,M11.1.0"): a month's weekday (Mm.w.d), a day of the year
// that never counts February 29 (Jn) or one that does (n), each at a local
// time (02:00 unless given, any count of hours). A daylight name with no
// changes ("EST5EDT", "EST5EDT,") takes the United States' rules, as the C
// library does when it has no "posixrules" file; an end left out takes
// theirs as it does. Offsets past 24 hours, or minutes past 59, are cut
// there as it cuts them. Which time holds follows the two changes of the
// instant's UTC year. Offsets are east of UTC here, the reverse of the
// text's sign. A value; any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pellucor::platform {

struct PosixZoneRule {
    struct Change {
        enum class Kind { monthWeekday, julianNoLeap, dayOfYear } kind = Kind::monthWeekday;
        // Mm.w.d: month 1-12, week 1-5 (5: the last), weekday 0-6 (Sunday 0);
        // Jn: day 1-365; n: day 0-365.
        int month = 0, week = 0, weekday = 0, day = 0;
        // Seconds after local midnight.
        std::int32_t time = 2 * 3600;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Daylight {
        std::int32_t offset = 0;
        Change start, end;
        friend bool operator==(const Daylight&, const Daylight&) = default;
    };

    std::int32_t standardOffset = 0;
    std::optional<Daylight> daylight;

    // None unless the whole text is one rule.
    static std::optional<PosixZoneRule> parse(std::string_view text);

    // One change of offset, in Unix seconds.
    struct Shift {
        std::int64_t at = 0;
        bool toDaylight = false;
        friend bool operator==(const Shift&, const Shift&) = default;
    };
    // Whether daylight time holds as `fromYear` begins, and the changes of
    // the years from `fromYear` to `toYear` included, in time order.
    bool daylightAtStartOf(int fromYear) const;
    std::vector<Shift> shifts(int fromYear, int toYear) const;
    // Whether daylight time holds at `instant`, a moment of the UTC `year`.
    bool daylightAt(std::int64_t instant, int year) const;

    friend bool operator==(const PosixZoneRule&, const PosixZoneRule&) = default;
};

}  // namespace pellucor::platform
