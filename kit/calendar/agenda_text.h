#pragma once

// The agenda's words: start times, time ranges, countdowns, days, each
// event's one-line detail and event counts. The fixed words are English;
// times, weekday names and durations follow the locale passed in. Event
// texts (titles, locations) are joined in as plain text, never read as a
// format.

#include <string>

#include "kit/calendar/agenda_rules.h"

namespace pellucor::kit {

class AgendaText {
  public:
    // "All day", or the start's time.
    static std::string startTime(const AgendaEvent& event, const std::string& locale,
                                 const platform::Calendar& calendar);
    // "All day", the range of two times, or the start alone.
    static std::string timeRange(const AgendaEvent& event, const std::string& locale,
                                 const platform::Calendar& calendar);
    // "Now", "in 25 min", "Tomorrow", a weekday, "All day", "Ended".
    static std::string countdown(const AgendaCountdown& countdown, const std::string& locale);
    static std::string duration(int minutes, const std::string& locale);
    // "Today", "Tomorrow" or the weekday.
    static std::string day(platform::Date date, platform::Date now, const std::string& locale,
                           const platform::Calendar& calendar);
    // "in 25 min", "Now · until 10:30", "Wednesday · 10:00 – 11:00", and the
    // location after " · " when asked for.
    static std::string detail(const AgendaEvent& event, platform::Date now, bool showsLocation,
                              const std::string& locale, const platform::Calendar& calendar);
    // "No events", "1 event", "1,234 events" (the user's locale).
    static std::string eventCount(long long count);
};

}  // namespace pellucor::kit
