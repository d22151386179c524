/*
 * Steps by calendar days rather than by 86,400 seconds, so a day of 23 or 25 hours does not shift
 * the starts after it.
 */
#include "kit/timers/day_timeline.h"

#include "kit/timers/gregorian_calendar.h"

namespace pellucor::kit {

std::vector<platform::Date> DayTimeline::dayStarts(platform::Date after, std::int64_t count,
                                                   const DayCalendar& calendar) {
    std::vector<platform::Date> starts;
    if (count <= 0) return starts;
    GregorianCalendar gregorian(calendar);
    auto cursor = gregorian.startOfDay(after);
    // A step the calendar cannot make empties the cursor and ends the list early.
    for (std::int64_t index = 0; cursor && index < count; ++index) {
        cursor = gregorian.adding(UCAL_DATE, 1, *cursor);
        if (cursor) starts.push_back(*cursor);
    }
    return starts;
}

}  // namespace pellucor::kit
