// `pellucor month`: a month of the user's calendar as a grid of weeks, a dot
// beside each day with events, read from a folder of calendar files.

#include <charconv>

#include <unicode/smpdtfmt.h>

#include "kit/calendar/calendar_month_grid.h"
#include "kit/calendar/calendar_store_reader.h"
#include "kit/shared/day_stamp.h"
#include "kit/tool/calendar_tool_support.h"
#include "kit/tool/tool_session.h"

namespace pellucor::kit {

namespace {

// The middle of a Gregorian "YYYY-MM" in the calendar's zone.
std::optional<platform::Date> monthDate(const std::string& text, const platform::Calendar& calendar) {
    // Seven characters with the dash at index 4 fix where both numbers sit, so the reads below
    // stay within the text.
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    int year = 0, month = 0;
    // Comparing the end pointer is enough to catch an error: "202x" stops at the x, and text with
    // no number leaves the pointer at its start.
    if (std::from_chars(text.data(), text.data() + 4, year).ptr != text.data() + 4) return std::nullopt;
    if (std::from_chars(text.data() + 5, text.data() + 7, month).ptr != text.data() + 7) return std::nullopt;
    if (month < 1 || month > 12) return std::nullopt;
    // A day that reads back as written, as every date option takes one:
    // there is no year 0.
    const DayCalendar days{calendar.timeZone()};
    auto start = DayStamp::date(text + "-15", days);
    if (!start || DayStamp::string(*start, days) != text + "-15") return std::nullopt;
    // Twelve hours into the 15th is about two weeks from either end of the month, so a clock
    // change of an hour cannot carry the date into a neighbouring month.
    return *start + 12 * 3600.0;
}

// A Gregorian year in four digits at least, as the month was asked for
// ("January 0001", not "January 1").
std::string monthTitle(platform::Date date, const platform::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const bool gregorian = calendar.identifier() == platform::Calendar::Identifier::gregorian;
    // "LLLL" is the month's name as it stands alone, without a day, which some languages write
    // differently. "yyyy" pads the year with zeros to four digits and "y" does not.
    icu::SimpleDateFormat format(icu::UnicodeString(gregorian ? "LLLL yyyy" : "LLLL y"), calendar.icuLocale(), status);
    if (U_FAILURE(status)) return "";
    // The formatter takes ownership of the calendar, hence the `release`. It must be set before
    // formatting, since it decides the month and year the instant falls in.
    format.adoptCalendar(calendar.makeICUCalendar().release());
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970, where `unixTime` counts seconds.
    format.format(date.unixTime() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Pads to a width in characters.
std::string padded(const std::string& text, size_t width) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted. "é"
    // is two bytes but counts as one, and gets two spaces at width 3. Text already wider is left
    // whole.
    size_t shown = 0;
    for (unsigned char c : text)
        shown += (c & 0xC0) != 0x80;
    return std::string(width > shown ? width - shown : 0, ' ') + text;
}

// Handed to `printAndFollowCalendar` as the printing step, so each call takes the current calendar
// and reads the store again, while `date` keeps the month the same. The text and the JSON are
// built side by side from one grid.
void printMonth(ToolSession& session, const CalendarToolOptions& options, platform::Date date) {
    const auto calendar = platform::Calendar::current();
    const CalendarMonthGrid grid(date, calendar);
    const auto span = CalendarMonthGrid::readInterval(grid.month, 1, calendar);
    const auto read = platform::CalendarStore::shared().read(span.start, span.end);
    const auto events = CalendarStoreReader::agendaEvents(read.events);
    // The keys of days with events, looked up by `cell->key` below; both come from the same grid
    // and calendar, so they match.
    const auto busy = grid.eventDayKeys(events, calendar);

    std::string text = monthTitle(grid.month, calendar) + "\n";
    nlohmann::json symbols = nlohmann::json::array();
    for (const auto& symbol : grid.weekdaySymbols(calendar)) {
        // Every column is four characters wide: three for a right-aligned name or number and one
        // for the dot, left blank in this heading.
        text += padded(symbol, 3) + " ";
        symbols.push_back(symbol);
    }
    // Stops at the title's newline at the latest, so earlier lines are never cut.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    text += "\n";
    nlohmann::json weeks = nlohmann::json::array();
    for (const auto& row : grid.weeks) {
        nlohmann::json cells = nlohmann::json::array();
        for (const auto& cell : row) {
            // A place in the week with no day still takes its four spaces in the text and a null
            // in the JSON, so later days keep their column and index.
            if (!cell) {
                text += "    ";
                cells.push_back(nullptr);
                continue;
            }
            const bool hasEvents = busy.contains(cell->key);
            // Day 7 prints as two spaces, "7" and the dot when it has events, or a space in the
            // dot's place when it has none.
            text += padded(std::to_string(cell->number), 3) + (hasEvents ? "\u2022" : " ");
            cells.push_back(
                {{"key", cell->key}, {"number", cell->number}, {"weekend", cell->isWeekend}, {"events", hasEvents}});
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        text += "\n";
        weeks.push_back(cells);
    }
    // The first seven characters of the day stamp are its year and month: "2024-03-01" becomes
    // "2024-03", the form the command takes as its argument.
    nlohmann::json json = {{"month", DayStamp::string(grid.month, DayCalendar{calendar.timeZone()}).substr(0, 7)},
                           {"title", monthTitle(grid.month, calendar)},
                           {"weekdays", symbols},
                           {"weeks", weeks},
                           {"leftOut", omissionsJson(read.omissions)}};
    text += omissionsText(read.omissions, calendar);
    if (auto missing = missingFolderText(options)) {
        json["notice"] = *missing;
        text += *missing + "\n";
    }
    session.print(json, text);
}

}  // namespace

int monthCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    CalendarToolOptions options;
    const char* usage = "\nusage: pellucor month [YYYY-MM] [--calendar-folder DIR]";
    if (auto error = readCalendarToolOptions(session.options.given, arguments, false, true, options))
        return session.fail(*error + usage, exitUsage);
    const auto calendar = platform::Calendar::current();
    std::optional<platform::Date> date = platform::Date::now();
    // Without a month the date stays at now, so an empty date below can only come from a month
    // that was given, and `options.month` can be read for the message.
    if (options.month) date = monthDate(*options.month, calendar);
    if (!date) return session.fail("not a month: '" + terminalText(*options.month) + "'" + usage, exitUsage);
    // Comes before printing because `printMonth` reads the shared store and does not load the
    // folder itself.
    if (!loadCalendarFolder(options))
        return session.fail("no calendar folder at " + terminalText(options.folder), exitFailure);
    printAndFollowCalendar(session, [&] { printMonth(session, options, *date); });
    return 0;
}

}  // namespace pellucor::kit
