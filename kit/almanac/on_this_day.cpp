/*
 * Picks one past item for a date by narrowing the candidates in stages: earlier calendar years
 * only, then the smallest day distance, then favourites if there are any among those. The
 * survivors are sorted and the day number selects one. Each public call that needs a calendar
 * works on its own clone, leaving the caller's calendar untouched.
 */
#include "kit/almanac/on_this_day.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "kit/almanac/calendar_days.h"

namespace pellucor {

namespace {

// The month is counted from zero, hence the added 1, and the clamp keeps a thirteenth month of
// other calendars inside the table. 1 March is 31 + 29 + 1 = 61 in leap and common years alike.
int dayOfYearIn(icu::Calendar& calendar, platform::Date date) {
    const int month = std::clamp(CalendarDays::field(calendar, date, UCAL_MONTH).value_or(0) + 1, 1, 12);
    const int day = CalendarDays::field(calendar, date, UCAL_DATE).value_or(1);
    return std::accumulate(OnThisDay::monthLengths.begin(), OnThisDay::monthLengths.begin() + (month - 1), 0) + day;
}

int distanceIn(icu::Calendar& calendar, platform::Date first, platform::Date second) {
    const int d = std::abs(dayOfYearIn(calendar, first) - dayOfYearIn(calendar, second));
    // Goes round the year's end when that is shorter: 31 December and 1 January are 366 and 1, so
    // 365 apart one way and 1 the other.
    return std::min(d, 366 - d);
}

}  // namespace

int OnThisDay::dayOfYear(platform::Date date, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    return dayOfYearIn(*work, date);
}

int OnThisDay::dayDistance(platform::Date first, platform::Date second, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    return distanceIn(*work, first, second);
}

std::optional<OnThisDay::Candidate> OnThisDay::pick(std::span<const Candidate> candidates, platform::Date date,
                                                    const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    const auto year = CalendarDays::field(*work, date, UCAL_EXTENDED_YEAR);
    if (!year) return std::nullopt;
    std::vector<std::pair<const Candidate*, int>> kept;
    for (const auto& candidate : candidates) {
        const auto itemYear = CalendarDays::field(*work, candidate.date, UCAL_EXTENDED_YEAR);
        if (itemYear && *itemYear < *year) kept.emplace_back(&candidate, distanceIn(*work, candidate.date, date));
    }
    if (kept.empty()) return std::nullopt;
    const int nearest =
        std::min_element(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.second < b.second; })->second;
    std::vector<const Candidate*> best;
    for (const auto& [candidate, distance] : kept)
        if (distance == nearest) best.push_back(candidate);
    // Favourites win only among the equally near; a favourite further off has already been
    // dropped.
    if (std::any_of(best.begin(), best.end(), [](auto* each) { return each->isFavorite; }))
        std::erase_if(best, [](auto* each) { return !each->isFavorite; });
    // A fixed order keeps the daily turn independent of the order the caller supplies.
    std::stable_sort(best.begin(), best.end(), [](auto* a, auto* b) {
        if (a->date != b->date) return a->date < b->date;
        return a->id < b->id;
    });
    // The Julian day grows by one each calendar day, so the index steps through the list: with
    // three items, day 2460000 gives 0 and the next day 1. Adding count before the second
    // remainder keeps negative day numbers in range.
    const long long ordinal = CalendarDays::field(*work, date, UCAL_JULIAN_DAY).value_or(0);
    const long long count = static_cast<long long>(best.size());
    return *best[static_cast<std::size_t>(((ordinal % count) + count) % count)];
}

int OnThisDay::yearsAgo(platform::Date item, platform::Date reference, const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    const int years = CalendarDays::field(*work, reference, UCAL_EXTENDED_YEAR).value_or(0) -
                      CalendarDays::field(*work, item, UCAL_EXTENDED_YEAR).value_or(0);
    // Years are calendar years, not elapsed time, and never fall below 1.
    return years < 2 ? 1 : years;
}

std::string OnThisDay::yearsAgoText(int years) {
    return years == 1 ? "1 year ago" : std::to_string(years) + " years ago";
}

}  // namespace pellucor
