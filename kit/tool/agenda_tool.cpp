// `pellucor agenda`: the days of the agenda from a folder of calendar files,
// each event with its countdown or time, its location and its meeting link.

#include "kit/calendar/agenda_text.h"
#include "kit/calendar/calendar_agenda.h"
#include "kit/calendar/calendar_store_reader.h"
#include "kit/tool/calendar_tool_support.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

// The detail is passed in ready-made, so the JSON carries the same words as the text row. The
// location and call keys are left out, not null, when the event has none.
nlohmann::json eventJson(const AgendaEvent& event, const std::string& detail) {
    nlohmann::json json = {{"id", event.id},
                           {"title", event.title},
                           {"start", event.start.iso8601()},
                           {"end", event.end.iso8601()},
                           {"allDay", event.isAllDay},
                           {"detail", detail},
                           {"calendar", event.calendarTitle}};
    if (event.location) json["location"] = *event.location;
    if (event.call)
        json["call"] = {{"service", event.call->service.rawValue()}, {"url", event.call->url.absoluteString()}};
    return json;
}

// Builds the text and the JSON in one pass over the days. It takes the time and reads the calendar
// store afresh on each run, so running it again shows current countdowns and events.
void printAgenda(ToolSession& session, const CalendarToolOptions& options, int dayCount) {
    const auto calendar = platform::Calendar::current().withZoneNamed();
    const std::string locale = calendar.locale();
    // Taken once, so that the day names and the countdowns of one printing are measured from the
    // same moment.
    const platform::Date now = platform::Date::now();
    const auto window = CalendarStoreReader::days(dayCount)();
    platform::CalendarStore::Read read;
    // Without a window nothing is read: the result stays empty, and the output is still built and
    // printed.
    if (window) read = platform::CalendarStore::shared().read(window->start, window->end);
    const auto events = CalendarStoreReader::agendaEvents(read.events);
    nlohmann::json days = nlohmann::json::array();
    std::string text;
    for (const auto& day : AgendaRules::days(events, now, dayCount, calendar)) {
        const std::string name = AgendaText::day(day.date, now, locale, calendar);
        text += name + " \u00b7 " + AgendaText::eventCount(static_cast<long long>(day.events.size())) + "\n";
        nlohmann::json dayEvents = nlohmann::json::array();
        for (const auto& event : day.events) {
            // Event texts are the senders': shown as plain text on one line.
            const std::string detail = terminalText(AgendaText::detail(event, now, true, locale, calendar));
            text += "  " + terminalText(event.title) + "  " + detail;
            if (event.call)
                text += "  " + std::string(event.call->service.title()) + " " +
                        terminalText(event.call->url.absoluteString());
            text += "\n";
            // Thousands of rows: each object only when it is asked for.
            if (session.options.json) dayEvents.push_back(eventJson(event, detail));
        }
        // In text mode the events array stays empty, because its objects are built just for JSON
        // output.
        days.push_back({{"date", day.date.iso8601()}, {"day", name}, {"events", dayEvents}});
    }
    nlohmann::json json = {{"days", days}, {"leftOut", omissionsJson(read.omissions)}};
    text += omissionsText(read.omissions, calendar);
    // The notice key exists just when there is a message; the text output then ends with the same
    // message.
    if (auto missing = missingFolderText(options)) {
        json["notice"] = *missing;
        text += *missing + "\n";
    }
    session.print(json, text);
}

}  // namespace

int agendaCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    CalendarToolOptions options;
    // Wrong arguments end with the usage status and a folder that cannot be loaded ends with the
    // failure status, both before anything is printed.
    if (auto error = readCalendarToolOptions(session.options.given, arguments, true, false, options))
        return session.fail(*error + "\nusage: pellucor agenda [--days N] [--calendar-folder DIR]", exitUsage);
    // Must come before the printing, which reads the shared store and not the folder.
    if (!loadCalendarFolder(options))
        return session.fail("no calendar folder at " + terminalText(options.folder), exitFailure);
    const int days = options.days.value_or(CalendarAgenda::readDays);
    // The printing is passed as a function so that it can be run more than once. It holds the
    // options by reference, and they live until this command returns.
    printAndFollowCalendar(session, [&] { printAgenda(session, options, days); });
    return 0;
}

}  // namespace pellucor::kit
