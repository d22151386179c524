/*
 * Moves the day filters of a daily rule out of libical's arrays and tests single days against
 * them. A rule is checked in full before its first list is taken, so a refused one is left
 * unchanged. A day must then pass each list that has entries; an empty list filters nothing.
 */
#include "platform/calendar/ics_day_filters.h"

#include <algorithm>

#include "platform/calendar/ics_read_zones.h"

namespace pellucor::platform {

namespace {

bool listed(const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; }

std::vector<int> takeList(short* values, size_t size) {
    std::vector<int> out;
    for (size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    // With the end mark in its first slot the list reads as empty, so libical no longer filters by
    // it.
    values[0] = ICAL_RECURRENCE_ARRAY_MAX;
    return out;
}

bool contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether the day is the `index`th (1 the first, -1 the last) of `length`.
bool placed(const std::vector<int>& indexes, int index, int length) {
    // In a month of 31 days, day 31 is also 31 - 31 - 1 = -1, and day 1 is also -31.
    return contains(indexes, index) || contains(indexes, index - length - 1);
}

}  // namespace

std::optional<IcsDayFilters> IcsDayFilters::takenFrom(icalrecurrencetype& rule) {
    if (rule.freq != ICAL_DAILY_RECURRENCE || listed(rule.by_week_no)) return std::nullopt;
    if (!listed(rule.by_month) && !listed(rule.by_month_day) && !listed(rule.by_year_day) && !listed(rule.by_day))
        return std::nullopt;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return std::nullopt;
    // A leap month carries a flag in its value, so it would not equal the plain 1 to 12 that
    // `passes` compares.
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_month_is_leap(rule.by_month[i])) return std::nullopt;
    IcsDayFilters filters;
    filters.months_ = takeList(rule.by_month, ICAL_BY_MONTH_SIZE);
    filters.monthDays_ = takeList(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    filters.none_ = !takeList(rule.by_year_day, ICAL_BY_YEARDAY_SIZE).empty();
    for (int day : takeList(rule.by_day, ICAL_BY_DAY_SIZE))
        filters.weekdays_.push_back(static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day))));
    return filters;
}

bool IcsDayFilters::passes(long long day) const {
    if (none_) return false;
    const icaltimetype date = icsWallFields(day * 86400, true);
    if (!months_.empty() && !contains(months_, date.month)) return false;
    // Day 0 was a Thursday: (0 + 4) % 7 + 1 = 5. Adding 7 keeps the remainder from being negative
    // before 1970.
    if (!weekdays_.empty() && !contains(weekdays_, static_cast<int>(((day + 4) % 7 + 7) % 7) + 1)) return false;
    if (!monthDays_.empty()) {
        // The month's length is the distance between its first day and the next month's; December
        // goes on to January of the next year.
        icaltimetype first = date;
        first.day = 1;
        const long long monthStart = icsWallDay(icsWallSeconds(first));
        first.month = date.month % 12 + 1;
        first.year = date.year + (date.month == 12);
        const long long monthLength = icsWallDay(icsWallSeconds(first)) - monthStart;
        if (!placed(monthDays_, date.day, static_cast<int>(monthLength))) return false;
    }
    return true;
}

}  // namespace pellucor::platform
