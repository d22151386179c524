/*
 * Puts events, days and countdowns into the short texts the agenda shows. detail is the main path:
 * it asks AgendaRules::countdown for the event's state and builds the line from day, timeRange and
 * countdown. Fixed words are English, while times, durations and weekday names come from
 * DateFormats in the given locale. The calendar passed in decides where days begin and should be
 * the same one for texts shown together.
 */
#include "kit/calendar/agenda_text.h"

#include <unicode/locid.h>

#include "platform/calendar/date_formats.h"

namespace pellucor::kit {

using platform::CalendarUnit;
using platform::Date;
using platform::DateFormats;

namespace {

constexpr const char* separator = " \u00b7 ";

}  // namespace

std::string AgendaText::startTime(const AgendaEvent& event, const std::string& locale,
                                  const platform::Calendar& calendar) {
    if (event.isAllDay) return "All day";
    return DateFormats::shortTime(event.start, calendar.withLocale(locale));
}

std::string AgendaText::timeRange(const AgendaEvent& event, const std::string& locale,
                                  const platform::Calendar& calendar) {
    if (event.isAllDay) return "All day";
    // An end at or before the start makes no range, so the start stands alone.
    if (event.end > event.start) return DateFormats::timeRange(event.start, event.end, calendar.withLocale(locale));
    return DateFormats::shortTime(event.start, calendar.withLocale(locale));
}

std::string AgendaText::duration(int minutes, const std::string& locale) {
    return DateFormats::duration(std::max(minutes, 0), locale);
}

std::string AgendaText::countdown(const AgendaCountdown& countdown, const std::string& locale) {
    using Kind = AgendaCountdown::Kind;
    switch (countdown.kind) {
        case Kind::happening:
            return "Now";
        case Kind::startsIn:
            return "in " + duration(countdown.minutes, locale);
        case Kind::tomorrow:
            return "Tomorrow";
        case Kind::later:
            // A countdown carries no calendar, so the current one names the weekday. detail does
            // not come this way for later events: it calls day with its own calendar.
            return DateFormats::weekdayName(countdown.date, platform::Calendar::current().withLocale(locale));
        case Kind::allDay:
            return "All day";
        case Kind::over:
            break;
    }
    return "Ended";
}

std::string AgendaText::day(Date date, Date now, const std::string& locale, const platform::Calendar& calendar) {
    const Date day = calendar.startOfDay(date);
    const Date today = calendar.startOfDay(now);
    if (day == today) return "Today";
    if (const auto tomorrow = calendar.adding(CalendarUnit::day, 1, today); tomorrow && *tomorrow == day)
        return "Tomorrow";
    // Any other day gets its weekday name, including days before today.
    return DateFormats::weekdayName(date, calendar.withLocale(locale));
}

std::string AgendaText::detail(const AgendaEvent& event, Date now, bool showsLocation, const std::string& locale,
                               const platform::Calendar& calendar) {
    using Kind = AgendaCountdown::Kind;
    const AgendaCountdown countdown = AgendaRules::countdown(event, now, calendar);
    std::string main;
    switch (countdown.kind) {
        case Kind::tomorrow:
        case Kind::later:
            // An all-day event tomorrow reads "Tomorrow · All day", as timeRange handles that
            // case.
            main = day(event.start, now, locale, calendar) + separator + timeRange(event, locale, calendar);
            break;
        case Kind::startsIn:
            main =
                countdown.minutes <= 60 ? AgendaText::countdown(countdown, locale) : timeRange(event, locale, calendar);
            break;
        case Kind::happening:
            main = "Now \u00b7 until " + DateFormats::shortTime(event.end, calendar.withLocale(locale));
            break;
        case Kind::allDay:
        case Kind::over:
            // An ended event keeps its times here instead of reading "Ended"; for an all-day one
            // timeRange gives "All day".
            main = timeRange(event, locale, calendar);
            break;
    }
    if (showsLocation && event.location) return main + separator + event.location->str();
    return main;
}

std::string AgendaText::eventCount(long long count) {
    if (count == 0) return "No events";
    if (count == 1) return "1 event";
    // Takes no locale argument, so the digits are grouped by ICU's default locale.
    return DateFormats::groupedInteger(count, icu::Locale::getDefault().getName()) + " events";
}

}  // namespace pellucor::kit
