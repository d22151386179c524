#pragma once

// The platform's calendar: a calendar system (Gregorian, Buddhist, Hebrew)
// in a time zone and locale, with the locale's first weekday and weekend
// unless the user chose another first weekday. Weekdays are numbered 1
// (Sunday) to 7 (Saturday) whatever the system. Built on ICU; every call
// works on a fresh copy, so one value may be used from several threads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

#include <unicode/locid.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace pellucor::platform {

enum class CalendarUnit { day, month, weekOfYear };

struct DateInterval {
    Date start;
    Date end;
    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

class Calendar {
  public:
    enum class Identifier { gregorian, buddhist, hebrew };

    // `timeZone` an IANA name ("" for the machine's), `locale` an ICU or BCP
    // 47 name ("" for the process's default), `firstWeekday` 1…7 to override
    // the locale's.
    Calendar(Identifier identifier, std::string timeZone, std::string locale,
             std::optional<int> firstWeekday = std::nullopt);

    // The user's calendar as it is now: the machine's zone, the process's
    // locale and its calendar keyword ("th_TH@calendar=buddhist"). Asked
    // afresh on every call.
    static Calendar current();
    // Makes `current()` give this calendar (a test's, or one the user named
    // on the command line) until it is installed again with none; returns
    // what was installed before.
    static std::optional<Calendar> installCurrent(std::optional<Calendar> calendar);
    // The same calendar in another locale.
    Calendar withLocale(std::string locale) const;
    // The same calendar with the machine's zone named, for one that is used
    // many times over (the machine's zone is looked up on every use).
    Calendar withZoneNamed() const;

    Identifier identifier() const { return identifier_; }
    const std::string& timeZone() const { return timeZone_; }
    const std::string& locale() const { return locale_; }
    int firstWeekday() const;

    Date startOfDay(Date date) const;
    // The month or week containing the date; none when the calendar cannot
    // compute it (a date outside its range).
    std::optional<DateInterval> interval(CalendarUnit unit, Date date) const;
    // Adds whole units without wrapping (31 January plus a month is the
    // last day of February).
    std::optional<Date> adding(CalendarUnit unit, int count, Date date) const;
    int day(Date date) const;
    int weekday(Date date) const;
    std::optional<int> daysInMonth(Date date) const;
    bool isDateInWeekend(Date date) const;
    // Sunday first.
    std::vector<std::string> veryShortStandaloneWeekdaySymbols() const;

    // A fresh ICU calendar set to this one's system, zone, locale and week
    // rule (for the formatters).
    std::unique_ptr<icu::Calendar> makeICUCalendar() const;
    icu::Locale icuLocale() const;
    // What makes two calendars the same: system, zone, locale, first
    // weekday (the machine's zone and the default locale as they are now).
    std::string identity() const;

  private:
    int component(int icuField, Date date, int fallback) const;

    Identifier identifier_;
    std::string timeZone_;
    std::string locale_;
    std::optional<int> firstWeekday_;
};

}  // namespace pellucor::platform
