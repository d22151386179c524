/*
 * Answers the agenda's questions about time from a list of events, a moment and, where days
 * matter, a calendar. timedEvents filters and orders the list; focus picks the featured event from
 * it, and upNext puts the later ones after that. countdown classifies one event, while nextChange
 * finds the next moment at which such an answer may differ and changeDates steps through those
 * moments. No state is kept between calls, so results that belong together need the same `now`.
 */
#include "kit/calendar/agenda_rules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pellucor::kit {

using platform::CalendarUnit;
using platform::Date;

std::vector<AgendaEvent> AgendaRules::timedEvents(const std::vector<AgendaEvent>& events, Date now) {
    std::vector<AgendaEvent> timed;
    std::copy_if(events.begin(), events.end(), std::back_inserter(timed),
                 [&](const AgendaEvent& event) { return !event.isAllDay && event.end > now; });
    // focus relies on this order by start. Unlike the agenda order, it leaves the title out.
    std::stable_sort(timed.begin(), timed.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.end != b.end) return a.end < b.end;
        return compareAgendaText(a.id, b.id) < 0;
    });
    return timed;
}

std::optional<AgendaEvent> AgendaRules::focus(const std::vector<AgendaEvent>& events, Date now) {
    const auto timed = timedEvents(events, now);
    const AgendaEvent* running = nullptr;
    const AgendaEvent* coming = nullptr;
    for (const auto& event : timed) {
        if (event.start <= now)
            running = &event;
        else if (!coming)
            coming = &event;
    }
    if (!running) return coming ? std::optional(*coming) : std::nullopt;
    if (!coming) return *running;
    // With 10:00 to 11:00 running and the next at 10:30, the next is featured. If the next starts
    // at 11:00 or later, the running one stays.
    return running->end <= coming->start ? *running : *coming;
}

std::vector<AgendaEvent> AgendaRules::upNext(const std::vector<AgendaEvent>& events, Date now, int limit) {
    if (limit <= 0) return {};
    const auto featured = focus(events, now);
    if (!featured) return {};
    std::vector<AgendaEvent> out = {*featured};
    for (const auto& event : timedEvents(events, now)) {
        if (static_cast<int>(out.size()) >= limit) break;
        // Other events already running are left out. With a coming event featured, those starting
        // at the same moment still follow it.
        if (event.id != featured->id && event.start > now && event.start >= featured->start) out.push_back(event);
    }
    return out;
}

AgendaRules::Fit AgendaRules::fit(const std::vector<AgendaEvent>& events, int rows, Date now) {
    if (rows >= static_cast<int>(events.size())) return {events, 0};
    // One row goes to the hidden count: five events in three rows leave two shown and three
    // hidden. With no rows nothing is shown and every event counts as hidden.
    const size_t keep = static_cast<size_t>(std::max(rows - 1, 0));
    std::vector<AgendaEvent> remaining = events;
    // Ended events go from the front, and only as many as needed. If that is not enough, the
    // resize below cuts from the end of the list.
    while (remaining.size() > keep) {
        auto ended = std::find_if(remaining.begin(), remaining.end(),
                                  [&](const AgendaEvent& event) { return !event.isAllDay && event.end <= now; });
        if (ended == remaining.end()) break;
        remaining.erase(ended);
    }
    remaining.resize(std::min(remaining.size(), keep));
    return {remaining, static_cast<int>(events.size() - remaining.size())};
}

std::vector<AgendaDay> AgendaRules::days(const std::vector<AgendaEvent>& events, Date from, int count,
                                         const platform::Calendar& calendar) {
    std::vector<AgendaDay> out;
    Date day = calendar.startOfDay(from);
    for (int i = 0; i < count; ++i) {
        // The calendar gives the next day rather than adding 24 hours, so a day on which the
        // clocks change keeps its true bounds. An event across midnight lands in both days; one
        // that ends exactly at midnight only in the first.
        const auto next = calendar.adding(CalendarUnit::day, 1, day);
        if (!next) break;
        AgendaDay entry{day, {}};
        std::copy_if(events.begin(), events.end(), std::back_inserter(entry.events),
                     [&](const AgendaEvent& event) { return event.overlaps(day, *next); });
        sortInAgendaOrder(entry.events);
        out.push_back(std::move(entry));
        day = *next;
    }
    return out;
}

AgendaCountdown AgendaRules::countdown(const AgendaEvent& event, Date now, const platform::Calendar& calendar) {
    // The order of these tests matters: past this line the event has not ended, and past the next
    // two it has not begun.
    if (event.end <= now) return AgendaCountdown::over();
    if (event.isAllDay && event.start <= now) return AgendaCountdown::allDay();
    if (event.start <= now) return AgendaCountdown::happening(event.end);
    const Date today = calendar.startOfDay(now);
    const Date eventDay = calendar.startOfDay(event.start);
    if (eventDay == today) {
        if (event.isAllDay) return AgendaCountdown::allDay();
        // Rounds up, so 61 seconds give 2 minutes and the last seconds before the start still give
        // 1.
        const int minutes = static_cast<int>(std::ceil((event.start - now) / 60.0));
        return AgendaCountdown::startsIn(std::max(minutes, 1));
    }
    if (const auto tomorrow = calendar.adding(CalendarUnit::day, 1, today); tomorrow && *tomorrow == eventDay)
        return AgendaCountdown::tomorrow(event.start);
    return AgendaCountdown::later(event.start);
}

std::optional<Date> AgendaRules::nextChange(const std::vector<AgendaEvent>& events, Date after,
                                            const platform::Calendar& calendar) {
    std::optional<Date> earliest;
    auto consider = [&](Date moment) {
        // Strictly later than `after`: for 10:00 to 10:30 seen at 9:52, the join moment 9:50 is
        // past and 10:00 is taken.
        if (moment > after && (!earliest || moment < *earliest)) earliest = moment;
    };
    for (const auto& event : events) {
        if (event.end <= after) continue;
        consider(event.start - AgendaEvent::joinLead);
        consider(event.start);
        consider(event.end);
    }
    // Midnight counts even without events, since "today" and "tomorrow" shift then.
    if (const auto midnight = calendar.adding(CalendarUnit::day, 1, calendar.startOfDay(after))) consider(*midnight);
    return earliest;
}

std::vector<Date> AgendaRules::changeDates(const std::vector<AgendaEvent>& events, Date now, Date until, int limit,
                                           const std::vector<double>& leads, const platform::Calendar& calendar) {
    if (limit <= 0) return {};
    std::set<Date> dates;
    Date cursor = now;
    while (static_cast<int>(dates.size()) < limit) {
        const auto moment = nextChange(events, cursor, calendar);
        if (!moment || *moment > until) break;
        dates.insert(*moment);
        // nextChange returns only later moments, so each pass adds a new date and the loop ends at
        // `limit` or `until`.
        cursor = *moment;
    }
    for (const auto& event : events) {
        if (event.isAllDay) continue;
        for (double lead : leads) {
            const Date moment = event.start - lead;
            if (now < moment && moment <= until) dates.insert(moment);
        }
    }
    // The set has sorted the dates and merged equal ones, so the cut keeps the earliest. Stopping
    // the first loop at `limit` therefore loses nothing: any further change would come after that
    // many dates.
    std::vector<Date> out(dates.begin(), dates.end());
    if (static_cast<int>(out.size()) > limit) out.resize(static_cast<size_t>(limit));
    return out;
}

}  // namespace pellucor::kit
