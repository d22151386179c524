#pragma once

// The events month views show: those of the current week and of this month
// and the two after it, read on demand from the calendar store and kept
// current like the agenda's. Main thread only.

#include <memory>

#include "kit/calendar/calendar_events_model.h"

namespace pellucor::kit {

class CalendarMonthEvents : public CalendarEventsModel {
  public:
    static constexpr int readMonths = 3;
    static constexpr const char* queueLabel = "app.ostermere.kit.calendar-month";

    static CalendarMonthEvents& shared();
    static std::shared_ptr<CalendarMonthEvents> make(
        platform::CalendarStore& store = platform::CalendarStore::shared());

  private:
    explicit CalendarMonthEvents(platform::CalendarStore& store);
    CalendarStoreReader::Window window() const override;
};

}  // namespace pellucor::kit
