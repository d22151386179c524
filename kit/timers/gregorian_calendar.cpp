/*
 * Does day, month and week arithmetic on dates through one ICU calendar in the time zone given at
 * construction. The methods load a moment or fields into that calendar, ask ICU for the answer and
 * give none when ICU reports a failure or no calendar could be made. The calendar is working state
 * that calls overwrite, so one instance must not be used from two threads at once.
 */
#include "kit/timers/gregorian_calendar.h"

#include "platform/foundation/time_zone_factory.h"

#include <cmath>

namespace pellucor::kit {

namespace {

double milliseconds(platform::Date date) { return date.unixTime() * 1000.0; }
platform::Date fromMilliseconds(UDate value) { return platform::Date::fromUnixTime(value / 1000.0); }

}  // namespace

GregorianCalendar::GregorianCalendar(const DayCalendar& calendar) {
    auto gregorian = platform::TimeZoneFactory::gregorian(calendar.timeZone);
    if (!gregorian) return;
    // Lenient mode carries fields that are out of range over into the next unit: 32 January
    // becomes 1 February.
    gregorian->setLenient(true);
    calendar_ = std::move(gregorian);
}

std::optional<GregorianCalendar::Day> GregorianCalendar::day(platform::Date date) {
    if (!calendar_ || !std::isfinite(date.timeIntervalSinceReferenceDate())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds(date), status);
    // ICU counts months from 0, hence the 1 added here and taken off again in `date`. Calls made
    // after a failure leave the status failed, so one check at the end covers all three.
    Day result{calendar_->get(UCAL_EXTENDED_YEAR, status), calendar_->get(UCAL_MONTH, status) + 1,
               calendar_->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return result;
}

std::optional<platform::Date> GregorianCalendar::date(const Day& day) {
    if (!calendar_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Without clearing, the time of day from an earlier call would remain; startOfDay relies on
    // the unset fields falling back to midnight.
    calendar_->clear();
    calendar_->set(UCAL_EXTENDED_YEAR, day.year);
    calendar_->set(UCAL_MONTH, day.month - 1);
    calendar_->set(UCAL_DATE, day.day);
    const UDate value = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMilliseconds(value);
}

std::optional<platform::Date> GregorianCalendar::startOfDay(platform::Date date) {
    auto found = day(date);
    return found ? this->date(*found) : std::nullopt;
}

std::optional<platform::Date> GregorianCalendar::adding(UCalendarDateFields field, int amount, platform::Date date) {
    if (!calendar_ || !std::isfinite(date.timeIntervalSinceReferenceDate())) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds(date), status);
    // ICU keeps the local time of day across a clock change and pins the day to the month's
    // length: 31 January plus one month is the last day of February.
    calendar_->add(field, amount, status);
    const UDate value = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMilliseconds(value);
}

std::optional<int> GregorianCalendar::daysInMonth(platform::Date date) {
    if (!calendar_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds(date), status);
    const int days = calendar_->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

std::optional<platform::Date> GregorianCalendar::weekStart(platform::Date date, int firstWeekday) {
    auto start = startOfDay(date);
    if (!start || firstWeekday < 1 || firstWeekday > 7) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds(*start), status);
    const int weekday = calendar_->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Steps back 0 to 6 days. Sunday is 1, so for a week starting on Monday (2), a Wednesday (4)
    // goes back (4 - 2 + 7) % 7 = 2 days and a Sunday goes back 6.
    return adding(UCAL_DATE, -((weekday - firstWeekday + 7) % 7), *start);
}

std::optional<int> GregorianCalendar::daysBetween(platform::Date from, platform::Date to) {
    auto start = startOfDay(from);
    auto end = startOfDay(to);
    if (!start || !end) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds(*start), status);
    // Both ends are day starts, so the hours do not matter: 23:00 to 01:00 the next day counts as
    // 1. The result is negative when `to` falls on an earlier day.
    const int days = calendar_->fieldDifference(milliseconds(*end), UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

}  // namespace pellucor::kit
