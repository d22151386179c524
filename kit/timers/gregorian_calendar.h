#pragma once

// ICU's Gregorian calendar in a day calendar's time zone, and the few day
// operations the countdowns and timelines share. Every instant crosses to
// ICU here, in milliseconds since 1970.

#include <memory>
#include <optional>

#include <unicode/gregocal.h>

#include "kit/shared/day_stamp.h"
#include "platform/foundation/date.h"

namespace pellucor::kit {

class GregorianCalendar {
  public:
    explicit GregorianCalendar(const DayCalendar& calendar);
    bool isUsable() const { return calendar_ != nullptr; }

    struct Day {
        int year = 0;
        int month = 0;  // 1…12
        int day = 0;
    };
    std::optional<Day> day(platform::Date date);
    // The start of that day; none outside the calendar's range.
    std::optional<platform::Date> date(const Day& day);
    std::optional<platform::Date> startOfDay(platform::Date date);
    // The date moved by whole units of `field` (days, years) as the
    // calendar adds them.
    std::optional<platform::Date> adding(UCalendarDateFields field, int amount, platform::Date date);
    // Days in the month holding `date`.
    std::optional<int> daysInMonth(platform::Date date);
    // The start of the week holding `date`; `firstWeekday` 1 is Sunday.
    std::optional<platform::Date> weekStart(platform::Date date, int firstWeekday);
    // Calendar days from the day of `from` to the day of `to`.
    std::optional<int> daysBetween(platform::Date from, platform::Date to);

  private:
    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

}  // namespace pellucor::kit
