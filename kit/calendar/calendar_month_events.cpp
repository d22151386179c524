/*
 * Gives the shared reading model a span of whole months taken from the month grid, plus the days
 * of the current week that precede them. The base calls window() for each read it starts, so the
 * span moves on with the date.
 */
#include "kit/calendar/calendar_month_events.h"

#include "kit/calendar/calendar_month_grid.h"

namespace pellucor::kit {

CalendarMonthEvents& CalendarMonthEvents::shared() {
    static std::shared_ptr<CalendarMonthEvents> instance = make();
    return *instance;
}

std::shared_ptr<CalendarMonthEvents> CalendarMonthEvents::make(platform::CalendarStore& store) {
    return std::shared_ptr<CalendarMonthEvents>(new CalendarMonthEvents(store));
}

CalendarMonthEvents::CalendarMonthEvents(platform::CalendarStore& store) : CalendarEventsModel(queueLabel, store) {
    access.set(agendaAccess(store.authorizationStatus()));
}

CalendarStoreReader::Window CalendarMonthEvents::window() const {
    // Worked out here, on the main thread, when the read is asked for.
    const auto interval =
        CalendarMonthGrid::readInterval(platform::Date::now(), readMonths, platform::Calendar::current());
    // The block returns a value already fixed, and never none, because readInterval has a fallback
    // for each step. On 14 May it runs from 1 May to 1 August.
    return [interval] { return std::optional(interval); };
}

}  // namespace pellucor::kit
