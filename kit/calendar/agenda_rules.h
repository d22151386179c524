#pragma once

// Which agenda events to feature now, what comes next, the day-by-day list,
// each event's countdown and the moments at which that picture changes.
// Pure functions of the events, a moment "now" and a calendar.

#include <optional>
#include <vector>

#include "kit/calendar/agenda_event.h"
#include "platform/calendar/calendar.h"

namespace pellucor::kit {

struct AgendaDay {
    // The start of the day in the calendar it was built with.
    platform::Date date;
    // In the agenda order.
    std::vector<AgendaEvent> events;
    friend bool operator==(const AgendaDay&, const AgendaDay&) = default;
};

struct AgendaCountdown {
    enum class Kind { happening, startsIn, tomorrow, later, allDay, over };
    Kind kind = Kind::over;
    // The end for `happening`, the start for `tomorrow` and `later`.
    platform::Date date;
    // Whole minutes to the start for `startsIn`, at least 1.
    int minutes = 0;

    static AgendaCountdown happening(platform::Date until) { return {Kind::happening, until, 0}; }
    static AgendaCountdown startsIn(int minutes) { return {Kind::startsIn, {}, minutes}; }
    static AgendaCountdown tomorrow(platform::Date start) { return {Kind::tomorrow, start, 0}; }
    static AgendaCountdown later(platform::Date start) { return {Kind::later, start, 0}; }
    static AgendaCountdown allDay() { return {Kind::allDay, {}, 0}; }
    static AgendaCountdown over() { return {Kind::over, {}, 0}; }
    friend bool operator==(const AgendaCountdown&, const AgendaCountdown&) = default;
};

class AgendaRules {
  public:
    // Timed events not yet ended, by start, end and id.
    static std::vector<AgendaEvent> timedEvents(const std::vector<AgendaEvent>& events, platform::Date now);
    // The running event that started last, unless an event starts before it
    // ends; else the next to start. Never an all-day event.
    static std::optional<AgendaEvent> focus(const std::vector<AgendaEvent>& events, platform::Date now);
    // The focus, then the timed events that start after now and after it.
    static std::vector<AgendaEvent> upNext(const std::vector<AgendaEvent>& events, platform::Date now, int limit);

    struct Fit {
        std::vector<AgendaEvent> shown;
        int hidden = 0;
        friend bool operator==(const Fit&, const Fit&) = default;
    };
    // What fills `rows`: ended timed events give way first, and one row is
    // kept for the count of the hidden ones.
    static Fit fit(const std::vector<AgendaEvent>& events, int rows, platform::Date now);
    static std::vector<AgendaDay> days(const std::vector<AgendaEvent>& events, platform::Date from, int count,
                                       const platform::Calendar& calendar);
    static AgendaCountdown countdown(const AgendaEvent& event, platform::Date now, const platform::Calendar& calendar);
    // The earliest moment after `after` at which a countdown or a join window
    // can change: a join lead, a start, an end or the next midnight.
    static std::optional<platform::Date> nextChange(const std::vector<AgendaEvent>& events, platform::Date after,
                                                    const platform::Calendar& calendar);
    // The change moments after now up to `until`, and the moments `leads`
    // seconds before each timed start, sorted, at most `limit`.
    static std::vector<platform::Date> changeDates(const std::vector<AgendaEvent>& events, platform::Date now,
                                                   platform::Date until, int limit, const std::vector<double>& leads,
                                                   const platform::Calendar& calendar);
};

}  // namespace pellucor::kit
