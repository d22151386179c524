/*
 * Lays out a month by asking the calendar for its start, length and first weekday, then adding
 * days to that start, so other calendar systems and clock changes are left to the calendar. The
 * constructor fills the public fields, and days() flattens them again for contains and the member
 * eventDayKeys. Both eventDayKeys and dayColors match events through eventsOnDay, with a callback
 * that decides when to stop, and file results under the day keys. The grid doesn't keep its
 * calendar, so later calls need the same one passed in again.
 */
#include "kit/calendar/calendar_month_grid.h"

#include <algorithm>

#include "kit/calendar/agenda_event.h"
#include "kit/shared/day_stamp.h"

namespace pellucor::kit {

using platform::CalendarUnit;
using platform::Date;

namespace {

constexpr double fallbackMonthSeconds = 2678400;  // 31 days
constexpr int fallbackDayCount = 30;

// Where the calendar gives no interval, the unit is taken to begin on the date's own day.
Date startOf(CalendarUnit unit, Date date, const platform::Calendar& calendar) {
    const auto interval = calendar.interval(unit, date);
    return interval ? interval->start : calendar.startOfDay(date);
}

CalendarMonthGrid::Day makeDay(Date date, const platform::Calendar& calendar) {
    // Keys are always Gregorian, in the grid calendar's zone.
    return {date, DayStamp::string(date, DayCalendar{calendar.timeZone()}), calendar.day(date),
            calendar.isDateInWeekend(date)};
}

// Whether the event falls on the day that starts at `day`; none when the
// day's end cannot be computed.
template <typename Each>
void eventsOnDay(const CalendarMonthGrid::Day& day, const std::vector<AgendaEvent>& events,
                 const platform::Calendar& calendar, Each each) {
    // The end comes from the calendar, not from adding 24 hours, because a day on which the clocks
    // change is 23 or 25 hours long.
    const auto dayEnd = calendar.adding(CalendarUnit::day, 1, day.date);
    if (!dayEnd) return;
    // The callback sees overlapping events only, in the order given, and ends the walk by
    // returning false.
    for (const auto& event : events)
        if (event.overlaps(day.date, *dayEnd) && !each(event)) return;
}

// Drops a trailing ".0", so "1.0" becomes "1" while "0.25" stays.
std::string shortest(double value) {
    std::string text = agendaSecondsText(value);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

}  // namespace

CalendarMonthGrid::CalendarMonthGrid(Date date, const platform::Calendar& calendar) {
    const Date monthStart = startOf(CalendarUnit::month, date, calendar);
    const int dayCount = calendar.daysInMonth(monthStart).value_or(fallbackDayCount);
    const int firstWeekday = calendar.firstWeekday();
    // Counts the blank cells before the 1st. With Monday first (2), a month starting on Wednesday
    // (4) gets (4 - 2 + 7) % 7 = 2, and one starting on Sunday (1) gets 6. Adding 7 keeps the
    // remainder from going negative.
    const int leading = (calendar.weekday(monthStart) - firstWeekday + 7) % 7;
    std::vector<std::optional<Day>> cells(static_cast<size_t>(leading));
    // The month's last number is not its count of days: October 1582 lost
    // ten, so a 1 again is the next month.
    for (int i = 0; i < dayCount; ++i) {
        auto day = calendar.adding(CalendarUnit::day, i, monthStart);
        if (!day) continue;
        if (i > 0 && calendar.day(*day) == 1) break;
        cells.push_back(makeDay(*day, calendar));
    }
    // Fills the last row: 2 blanks and 31 days make 33 cells, padded to 35. The slicing into rows
    // below relies on a multiple of seven, or its last iterator would pass the end.
    while (cells.size() % 7 != 0)
        cells.emplace_back();
    month = monthStart;
    // With firstWeekday 2 this gives 2, 3, 4, 5, 6, 7, 1.
    for (int i = 0; i < 7; ++i)
        weekdays.push_back((firstWeekday - 1 + i) % 7 + 1);
    for (size_t row = 0; row < cells.size(); row += 7)
        weeks.emplace_back(cells.begin() + static_cast<long>(row), cells.begin() + static_cast<long>(row + 7));
}

std::vector<CalendarMonthGrid::Day> CalendarMonthGrid::days() const {
    std::vector<Day> out;
    for (const auto& row : weeks)
        for (const auto& cell : row)
            if (cell) out.push_back(*cell);
    return out;
}

bool CalendarMonthGrid::contains(const std::string& key) const {
    const auto all = days();
    return std::any_of(all.begin(), all.end(), [&](const Day& day) { return day.key == key; });
}

std::vector<std::string> CalendarMonthGrid::weekdaySymbols(const platform::Calendar& calendar) const {
    const auto symbols = calendar.veryShortStandaloneWeekdaySymbols();
    std::vector<std::string> out;
    // Weekday numbers start at 1 and the symbols at index 0. A missing symbol becomes an empty
    // text, so the header keeps one entry per column.
    for (int weekday : weekdays)
        out.push_back(weekday - 1 >= 0 && weekday - 1 < static_cast<int>(symbols.size())
                          ? symbols[static_cast<size_t>(weekday - 1)]
                          : "");
    return out;
}

CalendarMonthGrid CalendarMonthGrid::shifted(int months, const platform::Calendar& calendar) const {
    // Counting from the month's first instant avoids the clamping that a 31st would meet in a
    // shorter month. If the calendar can't shift, the result is the same month again.
    return CalendarMonthGrid(calendar.adding(CalendarUnit::month, months, month).value_or(month), calendar);
}

std::vector<CalendarMonthGrid> CalendarMonthGrid::months(Date date, int count, const platform::Calendar& calendar) {
    if (count < 1) return {};
    std::vector<CalendarMonthGrid> out = {CalendarMonthGrid(date, calendar)};
    // A copy, not a reference, because emplace_back may move the vector's elements. Each later
    // month is counted from this one, so a failed step repeats the first month without displacing
    // the others.
    const Date first = out.front().month;
    for (int i = 1; i < count; ++i)
        out.emplace_back(calendar.adding(CalendarUnit::month, i, first).value_or(first), calendar);
    return out;
}

// A day the calendar can't compute is left out, so the result can be shorter than seven.
std::vector<CalendarMonthGrid::Day> CalendarMonthGrid::week(Date date, const platform::Calendar& calendar) {
    const Date weekStart = startOf(CalendarUnit::weekOfYear, date, calendar);
    std::vector<Day> out;
    for (int i = 0; i < 7; ++i)
        if (auto day = calendar.adding(CalendarUnit::day, i, weekStart)) out.push_back(makeDay(*day, calendar));
    return out;
}

std::set<std::string> CalendarMonthGrid::eventDayKeys(const std::vector<AgendaEvent>& events,
                                                      const platform::Calendar& calendar) const {
    return eventDayKeys(days(), events, calendar);
}

std::set<std::string> CalendarMonthGrid::eventDayKeys(const std::vector<Day>& days,
                                                      const std::vector<AgendaEvent>& events,
                                                      const platform::Calendar& calendar) {
    std::set<std::string> keys;
    if (events.empty()) return keys;
    for (const auto& day : days)
        eventsOnDay(day, events, calendar, [&](const AgendaEvent&) {
            keys.insert(day.key);
            // One event is enough to mark the day, so the walk ends here.
            return false;
        });
    return keys;
}

std::map<std::string, std::vector<std::optional<AgendaColor>>> CalendarMonthGrid::dayColors(
    const std::vector<Day>& days, const std::vector<AgendaEvent>& events, int limit,
    const platform::Calendar& calendar) {
    std::map<std::string, std::vector<std::optional<AgendaColor>>> out;
    if (events.empty() || limit <= 0) return out;
    // Sorted once for all days, on a copy since the input is const. The order decides which
    // calendars get in before the limit is reached.
    std::vector<AgendaEvent> sorted = events;
    sortInAgendaOrder(sorted);
    for (const auto& day : days) {
        std::vector<std::optional<AgendaColor>> colors;
        std::set<std::string> seen;
        eventsOnDay(day, sorted, calendar, [&](const AgendaEvent& event) {
            // Title and colour together identify a calendar: two with the same title but different
            // colours count separately. A calendar without a colour has nothing after the bar, yet
            // still takes a place in the list as an absent colour.
            std::string key = event.calendarTitle + "|";
            if (const auto& color = event.calendarColor)
                key += shortest(color->red) + "," + shortest(color->green) + "," + shortest(color->blue);
            // A calendar already counted is skipped and the walk goes on. With limit 2, events
            // from Work, Work and Home give two colours.
            if (!seen.insert(key).second) return true;
            colors.push_back(event.calendarColor);
            return static_cast<int>(colors.size()) < limit;
        });
        // Days without events get no entry, so callers must expect missing keys.
        if (!colors.empty()) out[day.key] = std::move(colors);
    }
    return out;
}

// If 1 May is a Wednesday and weeks start on Monday, a date of 1 May begins the span on 29 April.
// With months 3 it ends at the start of August. A count below 1 is treated as 1, and the fallback
// end is 31 days after the month's start whatever the count.
platform::DateInterval CalendarMonthGrid::readInterval(Date date, int months, const platform::Calendar& calendar) {
    const Date monthStart = startOf(CalendarUnit::month, date, calendar);
    const auto week = calendar.interval(CalendarUnit::weekOfYear, date);
    const Date weekStart = week ? week->start : monthStart;
    const Date end = calendar.adding(CalendarUnit::month, std::max(months, 1), monthStart)
                         .value_or(monthStart + fallbackMonthSeconds);
    return {weekStart < monthStart ? weekStart : monthStart, end};
}

}  // namespace pellucor::kit
