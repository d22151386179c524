/*
 * Answers date questions, such as where a month starts or which weekday a date is, through ICU. A
 * Calendar holds only its identifier, zone, locale and first weekday; questions about a date fetch
 * a fresh ICU calendar from makeICUCalendar, set or pass the time, and read the result. When no
 * calendar can be made, the date is out of range or ICU reports an error, they return a fallback
 * or nothing. One installed calendar, shared by the process behind a mutex, overrides what current
 * works out from the default locale.
 */
#include "platform/calendar/calendar.h"

#include "platform/foundation/time_zone_factory.h"

#include <cmath>
#include <map>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace pellucor::platform {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

// ICU counts milliseconds since 1970 where Date gives seconds, so 1.5 becomes 1500.
UDate udate(Date date) { return date.unixTime() * millisecondsPerSecond; }
Date fromUDate(UDate value) { return Date::fromUnixTime(value / millisecondsPerSecond); }

// The text is both the value of ICU's calendar locale keyword and the first part of identity.
const char* keyword(Calendar::Identifier identifier) {
    switch (identifier) {
        case Calendar::Identifier::buddhist:
            return "buddhist";
        case Calendar::Identifier::hebrew:
            return "hebrew";
        case Calendar::Identifier::gregorian:
            break;
    }
    return "gregorian";
}

UCalendarDateFields field(CalendarUnit unit) {
    switch (unit) {
        case CalendarUnit::month:
            return UCAL_MONTH;
        case CalendarUnit::weekOfYear:
            return UCAL_WEEK_OF_YEAR;
        case CalendarUnit::day:
            break;
    }
    return UCAL_DATE;
}

// A date outside the range ICU can hold gives none rather than a clamp.
bool representable(Date date) { return std::isfinite(date.unixTime()) && std::fabs(date.unixTime()) < 1e14; }

}  // namespace

// Weekdays run from 1 for Sunday to 7. A value outside that range, such as 0 or 8, is dropped, and
// the locale's own first weekday then applies.
Calendar::Calendar(Identifier identifier, std::string timeZone, std::string locale, std::optional<int> firstWeekday)
    : identifier_(identifier),
      timeZone_(std::move(timeZone)),
      locale_(std::move(locale)),
      firstWeekday_(firstWeekday && *firstWeekday >= 1 && *firstWeekday <= 7 ? firstWeekday : std::nullopt) {}

namespace {
std::mutex installedMutex;
// Hands out a reference to the shared value, so callers must hold installedMutex while they use
// it.
std::optional<Calendar>& installed() {
    static std::optional<Calendar> calendar;
    return calendar;
}
}  // namespace

// Returns the calendar that was installed before, so a caller can put it back later. Passing
// nothing removes the override.
std::optional<Calendar> Calendar::installCurrent(std::optional<Calendar> calendar) {
    std::lock_guard lock(installedMutex);
    std::swap(installed(), calendar);
    return calendar;
}

Calendar Calendar::withLocale(std::string locale) const {
    return Calendar(identifier_, timeZone_, std::move(locale), firstWeekday_);
}

// An empty zone is looked up anew on each use; this pins the host zone's present name, so a later
// change of the host zone no longer affects the copy.
Calendar Calendar::withZoneNamed() const {
    return Calendar(identifier_, timeZone_.empty() ? TimeZoneFactory::hostZoneName() : timeZone_, locale_,
                    firstWeekday_);
}

Calendar Calendar::current() {
    {
        std::lock_guard lock(installedMutex);
        if (installed()) return *installed();
    }
    const icu::Locale& locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    char value[32] = {};
    locale.getKeywordValue("calendar", value, sizeof value, status);
    const std::string name = U_SUCCESS(status) ? value : "";
    // A missing keyword and a calendar other than these, such as japanese, both end up as
    // gregorian.
    Identifier identifier = name == "buddhist" ? Identifier::buddhist
                            : name == "hebrew" ? Identifier::hebrew
                                               : Identifier::gregorian;
    return Calendar(identifier, "", locale.getBaseName());
}

icu::Locale Calendar::icuLocale() const {
    icu::Locale base = locale_.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(locale_.c_str());
    // Rebuilding from the base name drops the locale's keywords, so identifier_ alone picks the
    // calendar: th_TH@calendar=buddhist with a gregorian identifier becomes
    // th_TH@calendar=gregorian.
    icu::Locale locale(base.getBaseName());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", keyword(identifier_), status);
    return locale;
}

// Serves as the cache key in makeICUCalendar. Empty zone and locale are resolved to the host's
// current ones, so a change of either leads to a new key and not to a stale calendar. An absent
// first weekday is written as 0, which no valid one uses.
std::string Calendar::identity() const {
    return std::string(keyword(identifier_)) + '\n' +
           (timeZone_.empty() ? TimeZoneFactory::hostZoneName() : timeZone_) + '\n' +
           (locale_.empty() ? icu::Locale::getDefault().getName() : locale_) + '\n' +
           std::to_string(firstWeekday_.value_or(0)) + '\n' +
           // The same zone name reads other rules from another zoneinfo folder.
           TimeZoneFactory::zoneInfoFolder();
}

std::unique_ptr<icu::Calendar> Calendar::makeICUCalendar() const {
    // Making one loads its locale's data: each thread keeps the few it made
    // and hands out copies.
    constexpr size_t kept = 16;
    thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> made;
    const std::string key = identity();
    auto found = made.find(key);
    if (found == made.end()) {
        auto calendar = TimeZoneFactory::calendar(timeZone_, icuLocale());
        if (!calendar) return nullptr;
        if (firstWeekday_) calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*firstWeekday_));
        // Lenient mode lets a midnight skipped by a clock change resolve to a nearby time; strict
        // mode would report an error.
        calendar->setLenient(true);
        // Emptying the whole map keeps it bounded at 16 entries. It has to happen before the
        // insertion, or the new entry would go too.
        if (made.size() >= kept) made.clear();
        found = made.emplace(key, std::move(calendar)).first;
    }
    // Callers change the time and fields of what they get, so the cached calendar itself must not
    // be handed out.
    return std::unique_ptr<icu::Calendar>(found->second->clone());
}

int Calendar::firstWeekday() const {
    if (firstWeekday_) return *firstWeekday_;
    auto calendar = makeICUCalendar();
    UErrorCode status = U_ZERO_ERROR;
    const int first = calendar ? calendar->getFirstDayOfWeek(status) : 1;
    return U_SUCCESS(status) ? first : 1;
}

// Returns the date unchanged on failure.
Date Calendar::startOfDay(Date date) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    return U_SUCCESS(status) ? fromUDate(start) : date;
}

std::optional<DateInterval> Calendar::interval(CalendarUnit unit, Date date) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    if (unit == CalendarUnit::month) {
        calendar->set(UCAL_DATE, 1);
    } else if (unit == CalendarUnit::weekOfYear) {
        const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
        // Steps back to the first day of the week, with 7 added to avoid a negative remainder.
        // With Monday (2) first, Wednesday (4) goes back (4 - 2 + 7) % 7 = 2 days and Sunday (1)
        // goes back 6.
        const int back = (weekday - calendar->getFirstDayOfWeek(status) + 7) % 7;
        calendar->add(UCAL_DATE, -back, status);
    }
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    // Adds calendar units rather than a fixed number of seconds, so a week containing a clock
    // change comes out an hour shorter or longer. For a month or week, the end is the start of the
    // next one.
    calendar->add(unit == CalendarUnit::month ? UCAL_MONTH : UCAL_DATE, unit == CalendarUnit::month ? 1 : 7, status);
    const UDate end = calendar->getTime(status);
    // ICU calls that receive a failed status do nothing, so one check here covers the whole chain.
    if (U_FAILURE(status)) return std::nullopt;
    return DateInterval{fromUDate(start), fromUDate(end)};
}

std::optional<Date> Calendar::adding(CalendarUnit unit, int count, Date date) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    // Weeks are added as days, 7 for each. For months ICU pins the day to the target month's
    // length: 31 January plus one month gives the last day of February.
    calendar->add(unit == CalendarUnit::weekOfYear ? UCAL_DATE : field(unit),
                  unit == CalendarUnit::weekOfYear ? count * 7 : count, status);
    const UDate result = calendar->getTime(status);
    // The range is checked again because a date near the limit can be moved past it.
    if (U_FAILURE(status) || !representable(fromUDate(result))) return std::nullopt;
    return fromUDate(result);
}

int Calendar::component(int which, Date date, int fallback) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return fallback;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    const int value = calendar->get(static_cast<UCalendarDateFields>(which), status);
    return U_SUCCESS(status) ? value : fallback;
}

// 0 is no day of a month, so it marks a failure.
int Calendar::day(Date date) const { return component(UCAL_DATE, date, 0); }

// The fallback 1 reads as Sunday.
int Calendar::weekday(Date date) const { return component(UCAL_DAY_OF_WEEK, date, 1); }

std::optional<int> Calendar::daysInMonth(Date date) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    // Asks for the length of the month that holds this date, so February gives 29 in a leap year
    // and 28 otherwise.
    const int days = calendar->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

bool Calendar::isDateInWeekend(Date date) const {
    auto calendar = makeICUCalendar();
    if (!calendar || !representable(date)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = calendar->isWeekend(udate(date), status);
    return U_SUCCESS(status) && weekend;
}

// The list starts with Sunday whatever firstWeekday says, and is empty when ICU cannot load the
// symbols.
std::vector<std::string> Calendar::veryShortStandaloneWeekdaySymbols() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    std::vector<std::string> out;
    // ICU's list starts with an empty entry so that index 1 is Sunday.
    for (int32_t i = 1; i < count; ++i) {
        std::string name;
        // The names belong to symbols and vanish with it, so each is copied out as UTF-8.
        names[i].toUTF8String(name);
        out.push_back(name);
    }
    return out;
}

}  // namespace pellucor::platform
