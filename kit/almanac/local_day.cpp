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

}  // namespace

std::optional<LocalDay> LocalDay::containing(platform::Date date, std::string_view zone) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    icu::Calendar* calendar = calendarFor(zone);
    if (!calendar) return std::nullopt;
    // The Sun's and the Moon's day of one place ask for the same day in
    // turn: each thread keeps the last day it found, for the same zone.
    thread_local std::optional<LocalDay> last;
    thread_local std::string lastZone;
    if (last && lastZone == zone && last->start <= date && date < last->end) return last;
    const auto start = CalendarDays::startOfDay(*calendar, date);
    if (!start) return std::nullopt;
    last = LocalDay{*start, CalendarDays::nextDayStart(*calendar, *start)};
    lastZone = zone;
    return last;
}

}  // namespace pellucor
