/*
 * Computes all the figures and labels of a year-and-month dot view in one constructor, after which
 * the text methods only format the stored numbers. It finds the first day of the year, then walks
 * month by month until the year changes, adding up the day numbers. The current month's grid and
 * the weekday initials follow, arranged by the calendar's first weekday. Each calendar step that
 * fails has a fallback, so construction always completes.
 */
#include "kit/almanac/year_dots.h"

#include <memory>
#include <optional>

#include <unicode/dtfmtsym.h>

#include "kit/almanac/calendar_days.h"
#include "kit/almanac/calendar_text.h"

namespace pellucor {

using platform::Date;

namespace {

// Ends the month walk even if the year can't be read: both sides of the year test are then empty
// and compare equal, so that test would never stop it.
constexpr int monthLimit = 24;

// The first day of the unit (`UCAL_DAY_OF_YEAR` or `UCAL_DATE`) holding `date`.
Date unitStart(icu::Calendar& calendar, Date date, UCalendarDateFields dayField) {
    const auto today = CalendarDays::startOfDay(calendar, date);
    const auto ordinal = today ? CalendarDays::field(calendar, *today, dayField) : std::nullopt;
    if (!ordinal) return date;
    const auto first = CalendarDays::adding(calendar, *today, UCAL_DATE, 1 - *ordinal);
    return first ? CalendarDays::startOfDay(calendar, *first).value_or(*first) : date;
}

}  // namespace

YearDots::YearDots(Date date, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    year = CalendarText::format(calendar, date, "y");
    days = CalendarDays::valueCount(*work, date, UCAL_DAY_OF_YEAR).value_or(365);
    today = CalendarDays::field(*work, date, UCAL_DAY_OF_YEAR).value_or(1);

    const Date yearStart = unitStart(*work, date, UCAL_DAY_OF_YEAR);
    // The days the year has, not the most a year may: 1582 lost ten.
    if (const auto nextYear = CalendarDays::adding(*work, yearStart, UCAL_YEAR, 1))
        if (const auto actual = CalendarDays::daysBetween(*work, yearStart, *nextYear); actual && *actual > 0)
            days = *actual;
    // The extended year runs on across eras, whereas the plain year restarts with a new era, as in
    // the Japanese calendar, and would end the walk early.
    const auto startYear = CalendarDays::field(*work, yearStart, UCAL_EXTENDED_YEAR);
    Date cursor = yearStart;
    int firstDay = 1;
    while (static_cast<int>(months.size()) < monthLimit) {
        if (CalendarDays::field(*work, cursor, UCAL_EXTENDED_YEAR) != startYear) break;
        // As with the year, the measured distance to the next month replaces the nominal length
        // where it is available.
        int length = CalendarDays::valueCount(*work, cursor, UCAL_DATE).value_or(30);
        if (const auto nextMonth = CalendarDays::adding(*work, cursor, UCAL_MONTH, 1))
            if (const auto actual = CalendarDays::daysBetween(*work, cursor, *nextMonth); actual && *actual > 0)
                length = *actual;
        months.push_back({CalendarText::format(calendar, cursor, "MMM"),
                          CalendarText::format(calendar, cursor, "MMMMM"), firstDay, length});
        // A running total: in a common Gregorian year January starts at 1, February at 32 and
        // March at 60.
        firstDay += length;
        const auto next = CalendarDays::adding(*work, cursor, UCAL_MONTH, 1);
        if (!next) break;
        cursor = *next;
    }

    const Date monthStart = unitStart(*work, date, UCAL_DATE);
    monthName = CalendarText::format(calendar, monthStart, "MMMM");
    monthDays = CalendarDays::valueCount(*work, date, UCAL_DATE).value_or(30);
    monthToday = CalendarDays::field(*work, date, UCAL_DATE).value_or(1);
    const int firstWeekday = calendar.getFirstDayOfWeek();
    // Weekdays run from 1 for Sunday to 7. A month starting on Wednesday (4) in a week starting on
    // Monday (2) gets 2 blanks; one starting on Sunday gives 1 - 2 + 7 = 6, the added 7 keeping
    // the result from going negative.
    leadingBlanks =
        (CalendarDays::field(*work, monthStart, UCAL_DAY_OF_WEEK).value_or(firstWeekday) - firstWeekday + 7) % 7;

    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(CalendarText::locale(calendar), status);
    int32_t count = 0;
    // The names belong to `symbols`, which has to outlive the loop below.
    const icu::UnicodeString* names = U_SUCCESS(status) ? symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                                                                              icu::DateFormatSymbols::NARROW)
                                                        : nullptr;
    // Adds seven entries even when names are missing, leaving those blank so the columns still
    // line up. With Monday first, the indexes run 2 to 7 and then 1.
    for (int i = 0; i < 7; ++i) {
        // ICU's list starts with an empty entry: Sunday is 1.
        const int index = (firstWeekday - 1 + i) % 7 + 1;
        std::string text;
        if (names && index < count) names[index].toUTF8String(text);
        weekdays.push_back(text);
    }
}

std::string YearDots::dayText() const { return "Day " + std::to_string(today) + " of " + std::to_string(days); }

// Today isn't counted as left: day 364 of 365 gives "1 day left". The first test also covers a day
// number beyond the year's length.
std::string YearDots::leftText() const {
    const int left = days - today;
    if (left <= 0) return "Last day of the year";
    if (left == 1) return "1 day left";
    return std::to_string(left) + " days left";
}

}  // namespace pellucor
