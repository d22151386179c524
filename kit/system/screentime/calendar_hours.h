#pragma once

// The hours of a calendar for walking through a span: the hour number of
// an instant and the end of the hour that holds it, from one ICU calendar
// kept for the walk (making one per question would cost more than the walk).
// One thread at a time.

#include <memory>

#include "platform/calendar/calendar.h"
#include "platform/foundation/date.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace pellucor::kit {

class CalendarHours {
  public:
    explicit CalendarHours(const platform::Calendar& calendar);
    ~CalendarHours();
    CalendarHours(const CalendarHours&) = delete;
    CalendarHours& operator=(const CalendarHours&) = delete;

    struct Hour {
        int number = 0;  // 0...23 as the clock on the wall reads
        platform::Date end;
    };
    // None when the calendar cannot place the instant.
    std::optional<Hour> hour(platform::Date date);

  private:
    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace pellucor::kit
