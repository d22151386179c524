/*
 * Day arithmetic on a caller's ICU calendar, whose time zone and rules decide where days fall.
 * Each operation refuses non-finite instants, moves the calendar to the given date and reads the
 * answer back. The calendar is therefore scratch state: its earlier time is lost, and two threads
 * must not use one at once. ICU calls do nothing once the status holds a failure, so one check at
 * the end covers the whole chain.
 */
#include "kit/almanac/calendar_days.h"

#include <cmath>

namespace pellucor {

using platform::Date;

namespace {

// ICU counts milliseconds since 1970 as a double, where Date gives seconds.
UDate milliseconds(Date date) { return date.unixTime() * 1000.0; }
Date fromMilliseconds(UDate value) { return Date::fromUnixTime(value / 1000.0); }

}  // namespace

std::optional<Date> CalendarDays::startOfDay(icu::Calendar& calendar, Date date) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(date), status);
    for (auto each : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND})
        calendar.set(each, 0);
    // The cleared fields become an instant only here, so this call can fail too.
    const UDate start = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMilliseconds(start);
}

// Steps by calendar field, not by fixed seconds: a day added across a clock change keeps its wall
// time and may span 23 or 25 hours.
std::optional<Date> CalendarDays::adding(icu::Calendar& calendar, Date date, UCalendarDateFields field,
                                         int32_t amount) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(date), status);
    calendar.add(field, amount, status);
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMilliseconds(result);
}

Date CalendarDays::nextDayStart(icu::Calendar& calendar, Date dayStart) {
    // The next day's own start, not this start's wall time a day later: a
    // day that begins at 01:00 after a skipped midnight ends at 00:00.
    if (auto later = adding(calendar, dayStart, UCAL_DATE, 1))
        if (auto start = startOfDay(calendar, *later)) return *start;
    // Reached only when the calendar fails; a plain 24 hours then stands in.
    return dayStart + 86400.0;
}

std::optional<int32_t> CalendarDays::daysBetween(icu::Calendar& calendar, Date from, Date to) {
    if (!std::isfinite(from.unixTime()) || !std::isfinite(to.unixTime())) return std::nullopt;
    // Between the two dates, not the instants: the first hour of a day whose
    // midnight repeats is before that day's second midnight.
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(from), status);
    // ICU's Julian day number changes at local midnight, so 23:00 to 01:00 the next night counts
    // as 1. The result is negative when `to` lies on an earlier day.
    const int32_t first = calendar.get(UCAL_JULIAN_DAY, status);
    calendar.setTime(milliseconds(to), status);
    const int32_t last = calendar.get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) return std::nullopt;
    return last - first;
}

std::optional<int32_t> CalendarDays::field(icu::Calendar& calendar, Date date, UCalendarDateFields which) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(date), status);
    const int32_t value = calendar.get(which, status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

std::optional<int32_t> CalendarDays::valueCount(icu::Calendar& calendar, Date date, UCalendarDateFields which) {
    if (!std::isfinite(date.unixTime())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds(date), status);
    // The value is dropped; the call makes the calendar compute its fields from the new time
    // before the limits are asked for.
    calendar.get(UCAL_IS_LEAP_MONTH, status);
    const int32_t most = calendar.getActualMaximum(which, status);
    const int32_t least = calendar.getActualMinimum(which, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Counts both ends, so it holds for fields starting at 0 or 1: Gregorian months give 11 - 0 +
    // 1 = 12, days in April 30 - 1 + 1 = 30.
    return most - least + 1;
}

}  // namespace pellucor
