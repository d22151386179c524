/*
 * Finds the calendar period around an instant and derives its name, elapsed fraction, position and
 * display texts. The constructor works on a clone, because the date helpers use the calendar they
 * are given as scratch space, and interval() supplies the two ends that the numbers are measured
 * from. Fraction and remaining come from elapsed seconds, while ordinal and count are in calendar
 * days, or in hours for a day. The text methods read only the stored fields, so they need no
 * calendar.
 */
#include "kit/almanac/calendar_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "kit/almanac/calendar_days.h"
#include "kit/almanac/calendar_text.h"

namespace pellucor {

using platform::Date;

namespace {

struct PeriodRow {
    CalendarProgress::Period period;
    std::string_view rawValue;
    std::string_view title;
};

// Rows must stay in the order of the Period enumerators: rawValue() and title() index the table by
// the enumerator's number, so a row out of place would give another period's text.
constexpr std::array<PeriodRow, 4> periodRows{{
    {CalendarProgress::Period::year, "year", "Year"},
    {CalendarProgress::Period::month, "month", "Month"},
    {CalendarProgress::Period::week, "week", "Week"},
    {CalendarProgress::Period::day, "day", "Day"},
}};

// Static storage for the span that allPeriods() hands out; its order is also the order of the
// results of all().
constexpr std::array<CalendarProgress::Period, 4> periods{
    CalendarProgress::Period::year, CalendarProgress::Period::month, CalendarProgress::Period::week,
    CalendarProgress::Period::day};

// The period's interval containing `date`, from one start of day to another.
std::optional<std::pair<Date, Date>> interval(icu::Calendar& calendar, CalendarProgress::Period period, Date date) {
    const auto today = CalendarDays::startOfDay(calendar, date);
    if (!today) return std::nullopt;
    switch (period) {
        case CalendarProgress::Period::day:
            return std::pair{*today, CalendarDays::nextDayStart(calendar, *today)};
        case CalendarProgress::Period::week: {
            const auto weekday = CalendarDays::field(calendar, *today, UCAL_DAY_OF_WEEK);
            if (!weekday) return std::nullopt;
            // Days since the week began, 0 to 6; the added 7 keeps the remainder from going
            // negative. With Monday (2) first, a Sunday (1) gives (1 - 2 + 7) % 7 = 6 days back.
            const int back = (*weekday - calendar.getFirstDayOfWeek() + 7) % 7;
            const auto start = CalendarDays::adding(calendar, *today, UCAL_DATE, -back);
            if (!start) return std::nullopt;
            const auto startOfWeek = CalendarDays::startOfDay(calendar, *start);
            // The fallback only gives this call a date to work on; an absent startOfWeek still
            // rejects the interval on the next line.
            const auto end = CalendarDays::adding(calendar, startOfWeek.value_or(*start), UCAL_DATE, 7);
            if (!startOfWeek || !end) return std::nullopt;
            // Adding days keeps the time of day, so a week that starts at 01:00 would also end at
            // 01:00 without this second startOfDay().
            return std::pair{*startOfWeek, CalendarDays::startOfDay(calendar, *end).value_or(*end)};
        }
        case CalendarProgress::Period::month:
        case CalendarProgress::Period::year: {
            const bool year = period == CalendarProgress::Period::year;
            // The period's first day as the calendar names it, not so many
            // days back as the day's number: October 1582 lost ten.
            UErrorCode status = U_ZERO_ERROR;
            calendar.setTime(today->unixTime() * 1000.0, status);
            // The set field takes effect in getTime(), which recomputes the instant from it. The
            // time of day is kept, hence the startOfDay() below. ICU calls do nothing once status
            // holds a failure, so one check afterwards covers them.
            calendar.set(year ? UCAL_DAY_OF_YEAR : UCAL_DATE, 1);
            const UDate first = calendar.getTime(status);
            if (U_FAILURE(status)) return std::nullopt;
            const auto start = CalendarDays::startOfDay(calendar, Date::fromUnixTime(first / 1000.0));
            if (!start) return std::nullopt;
            const auto next = CalendarDays::adding(calendar, *start, year ? UCAL_YEAR : UCAL_MONTH, 1);
            if (!next) return std::nullopt;
            return std::pair{*start, CalendarDays::startOfDay(calendar, *next).value_or(*next)};
        }
    }
    return std::nullopt;
}

int daysIn(icu::Calendar& calendar, Date date, UCalendarDateFields field) {
    return CalendarDays::valueCount(calendar, date, field).value_or(1);
}

}  // namespace

std::span<const CalendarProgress::Period> CalendarProgress::allPeriods() { return periods; }

std::string_view CalendarProgress::rawValue(Period period) { return periodRows[static_cast<int>(period)].rawValue; }

// Matches exactly, case included: "year" is found, "Year" is not.
std::optional<CalendarProgress::Period> CalendarProgress::periodFromRawValue(std::string_view text) {
    for (const auto& row : periodRows)
        if (row.rawValue == text) return row.period;
    return std::nullopt;
}

std::string_view CalendarProgress::title(Period period) { return periodRows[static_cast<int>(period)].title; }

CalendarProgress::CalendarProgress(Period period, Date date, const icu::Calendar& calendar) : period(period) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    switch (period) {
        case Period::year:
            name = CalendarText::format(calendar, date, "y");
            break;
        case Period::month:
            name = CalendarText::format(calendar, date, "MMMM");
            break;
        case Period::week:
            name = "Week " + std::to_string(CalendarDays::field(*work, date, UCAL_WEEK_OF_YEAR).value_or(0));
            break;
        case Period::day:
            name = "Today";
            break;
    }
    // Without an interval both ends are `date`: the duration is 0, the division is skipped, and
    // fraction and remaining are both 0.
    const auto span = interval(*work, period, date).value_or(std::pair{date, date});
    const double duration = span.second - span.first;
    if (duration > 0) fraction = std::clamp((date - span.first) / duration, 0.0, 1.0);
    remaining = std::max(0.0, span.second - date);
    switch (period) {
        case Period::day:
            // Hours are elapsed ones, so a day with a one-hour clock change counts 23 or 25. On an
            // ordinary day, 48600 seconds after the start give 13.5, cut to 13, plus one: hour 14
            // of 24.
            count = std::max(1, static_cast<int>(std::lround(duration / 3600)));
            ordinal = std::min(count, static_cast<int>((date - span.first) / 3600) + 1);
            break;
        case Period::week: {
            count = 7;
            const int weekday =
                CalendarDays::field(*work, date, UCAL_DAY_OF_WEEK).value_or(calendar.getFirstDayOfWeek());
            // The same distance as in interval(), counted from 1: with Monday (2) first, a
            // Wednesday (4) gives (4 - 2 + 7) % 7 + 1 = 3.
            ordinal = (weekday - calendar.getFirstDayOfWeek() + 7) % 7 + 1;
            break;
        }
        case Period::month:
        case Period::year: {
            // The days the period has and the day's place among them, not
            // the most a month or year may have: 1582 lost ten.
            const auto field = period == Period::month ? UCAL_DATE : UCAL_DAY_OF_YEAR;
            // The lower limit of 1 matters beyond display: the clamp() below requires an upper
            // bound no smaller than its lower one.
            count = std::max(
                1, CalendarDays::daysBetween(*work, span.first, span.second).value_or(daysIn(*work, date, field)));
            const auto before = CalendarDays::daysBetween(*work, span.first, date);
            // The first day has no days before it, so its ordinal is 1. If the days cannot be
            // counted, the calendar's own day number stands in.
            ordinal = std::clamp(before ? *before + 1 : CalendarDays::field(*work, date, field).value_or(1), 1, count);
            break;
        }
    }
}

std::vector<CalendarProgress> CalendarProgress::all(Date date, const icu::Calendar& calendar) {
    std::vector<CalendarProgress> result;
    for (auto period : periods)
        result.emplace_back(period, date, calendar);
    return result;
}

// Cuts rather than rounds, so a fraction of 0.999 shows as 99.
int CalendarProgress::percent() const { return std::min(100, static_cast<int>(fraction * 100)); }

std::string CalendarProgress::summaryText() const { return name + " is " + std::to_string(percent()) + "% complete"; }

std::string CalendarProgress::positionText() const {
    return std::string(period == Period::day ? "Hour" : "Day") + " " + std::to_string(ordinal) + " of " +
           std::to_string(count);
}

// Counts the days after the current one, and turns to hours and minutes on a longer period's last
// day or for a day itself. Hours are cut and minutes rounded up: 5400 seconds read "1 hour left",
// 150 seconds "3 minutes left". Even zero seconds read "1 minute left".
std::string CalendarProgress::remainingText() const {
    const int days = count - ordinal;
    if (period != Period::day && days > 0) return days == 1 ? "1 day left" : std::to_string(days) + " days left";
    const auto hours = static_cast<long long>(remaining / 3600);
    if (hours >= 1) return hours == 1 ? "1 hour left" : std::to_string(hours) + " hours left";
    const auto minutes = static_cast<long long>(std::ceil(remaining / 60));
    return minutes < 2 ? "1 minute left" : std::to_string(minutes) + " minutes left";
}

}  // namespace pellucor
