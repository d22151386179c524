#include "kit/almanac/local_day.h"

#include <cmath>
#include <memory>
#include <string>

#include <unicode/gregocal.h>

#include "kit/almanac/calendar_days.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor {

namespace {

// Building a zone from its name dominates the cost of a day, and callers
// step through many days of one place: each thread keeps its last calendar.
icu::Calendar* calendarFor(std::string_view zone) {
    thread_local std::string cachedZone;
    thread_local std::unique_ptr<icu::GregorianCalendar> cached;
    if (!cached || cachedZone != zone) {
        auto calendar = platform::TimeZoneFactory::gregorian(platform::TimeZoneFactory::isKnown(zone) ? zone : "UTC");
        if (!calendar) return nullptr;
        cached = std::move(calendar);
        cachedZone = zone;
    }
    return cached.get();
}

// The day after `day`, when it holds `date` and the zone keeps one offset
// from two days before it to two days after: exactly 24 hours from `day`'s
// end, as the calendar would find it (every offset it reads lies in that
// span), at a fraction of its cost. Absent otherwise.
std::optional<LocalDay> dayAfterWithOneOffset(const icu::Calendar& calendar, const LocalDay& day, platform::Date date) {
    constexpr UDate dayMilliseconds = 86400000.0;
    const UDate start = day.end.unixTime() * 1000.0;
    const UDate end = start + dayMilliseconds;
    const platform::Date next = platform::Date::fromUnixTime(end / 1000.0);
    if (date < day.end || !(date < next)) return std::nullopt;
    if (!platform::TimeZoneFactory::keepsOneOffset(calendar.getTimeZone(), start - 2 * dayMilliseconds,
                                                   end + 2 * dayMilliseconds))
        return std::nullopt;
    return LocalDay{day.end, next};
}

}  // namespace

std::optional<LocalDay> LocalDay::containing(platform::Date date, std::string_view zone) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    icu::Calendar* calendar = calendarFor(zone);
    if (!calendar) return std::nullopt;
    // The Sun's and the Moon's day of one place ask for the same day in
    // turn: each thread keeps the last day it found, for the same zone.
    thread_local std::optional<LocalDay> last;
    thread_local std::string lastZone;
    if (last && lastZone == zone) {
        if (last->start <= date && date < last->end) return last;
        if (auto next = dayAfterWithOneOffset(*calendar, *last, date)) {
            last = next;
            return last;
        }
    }
    const auto start = CalendarDays::startOfDay(*calendar, date);
    if (!start) return std::nullopt;
    last = LocalDay{*start, CalendarDays::nextDayStart(*calendar, *start)};
    lastZone = zone;
    return last;
}

}  // namespace pellucor
