#pragma once

// Tests of calendar-aware usage values run on a fixed calendar: en_US,
// weeks starting on Sunday, in a zone the test names.

#include <optional>
#include <string>

#include "platform/calendar/calendar.h"

namespace pellucor::kit::testing {

class FixedCalendar {
  public:
    explicit FixedCalendar(std::string zone = "UTC", int firstWeekday = 1)
        : previous_(platform::Calendar::installCurrent(
              platform::Calendar(platform::Calendar::Identifier::gregorian, std::move(zone), "en_US", firstWeekday))) {}
    ~FixedCalendar() { platform::Calendar::installCurrent(previous_); }
    FixedCalendar(const FixedCalendar&) = delete;
    FixedCalendar& operator=(const FixedCalendar&) = delete;

  private:
    std::optional<platform::Calendar> previous_;
};

}  // namespace pellucor::kit::testing
