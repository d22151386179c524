/*
 * Works out where an instant stands between weekends by walking whole calendar days in both
 * directions from its own day. phase() does the walking; progress() and transitions() build on its
 * result, and countdown() is separate arithmetic between two instants. Stretches are half-open, so
 * the end of one is the start of the next.
 */
#include "kit/almanac/weekend_countdown.h"

#include <algorithm>
#include <memory>

#include "kit/almanac/calendar_days.h"

namespace pellucor {

using platform::Date;

const std::set<int> WeekendCountdown::standardDays{7, 1};

namespace {

// Keeps its own copy of the calendar, since stepping changes it, but only a reference to the days,
// so the set must outlive it.
class DaySteps {
  public:
    DaySteps(const icu::Calendar& calendar, const std::set<int>& days) : calendar_(calendar.clone()), days_(days) {}

    Date start(Date date) { return CalendarDays::startOfDay(*calendar_, date).value_or(date); }
    Date next(Date day) { return CalendarDays::nextDayStart(*calendar_, day); }
    // Goes back by a calendar day, not by 24 hours, so days of 23 or 25 hours still lead to the
    // previous midnight. The fixed 86400 seconds serve only when the calendar fails.
    Date previous(Date day) {
        if (auto earlier = CalendarDays::adding(*calendar_, day, UCAL_DATE, -1))
            if (auto dayStart = CalendarDays::startOfDay(*calendar_, *earlier)) return *dayStart;
        return day - 86400.0;
    }
    bool isWeekend(Date day) {
        auto weekday = CalendarDays::field(*calendar_, day, UCAL_DAY_OF_WEEK);
        return weekday && days_.contains(*weekday);
    }

  private:
    std::unique_ptr<icu::Calendar> calendar_;
    const std::set<int>& days_;
};

}  // namespace

WeekendCountdown::WeekendCountdown(const std::set<int>& days) {
    for (int day : days)
        if (day >= 1 && day <= 7) days_.insert(day);
}

WeekendCountdown::Phase WeekendCountdown::phase(Date date, const icu::Calendar& calendar) const {
    // Both early returns are needed for the loops below to end: with one to six days set, a week
    // holds days of both kinds.
    if (days_.empty()) return Never{};
    if (days_.size() > 6) return Always{};
    DaySteps steps(calendar, days_);
    const Date today = steps.start(date);
    if (steps.isWeekend(today)) {
        // The date may fall anywhere in the weekend, so it is widened both ways; on a Sunday the
        // start moves back to Saturday.
        Date start = today;
        while (steps.isWeekend(steps.previous(start)))
            start = steps.previous(start);
        Date end = steps.next(today);
        while (steps.isWeekend(end))
            end = steps.next(end);
        return Weekend{{start, end}};
    }
    Date nextStart = steps.next(today);
    while (!steps.isWeekend(nextStart))
        nextStart = steps.next(nextStart);
    Date nextEnd = steps.next(nextStart);
    while (steps.isWeekend(nextEnd))
        nextEnd = steps.next(nextEnd);
    Date since = today;
    while (!steps.isWeekend(steps.previous(since)))
        since = steps.previous(since);
    return Weekdays{since, {nextStart, nextEnd}};
}

std::optional<double> WeekendCountdown::progress(Date date, const icu::Calendar& calendar) const {
    const auto current = phase(date, calendar);
    const auto* weekdays = std::get_if<Weekdays>(&current);
    if (!weekdays) return std::nullopt;
    const double total = weekdays->next.start - weekdays->since;
    if (total <= 0) return 0.0;
    return std::clamp((date - weekdays->since) / total, 0.0, 1.0);
}

std::vector<Date> WeekendCountdown::transitions(Date after, int count, const icu::Calendar& calendar) const {
    std::vector<Date> dates;
    // Each boundary becomes the next cursor. As it already belongs to the following stretch,
    // working days and weekends alternate.
    Date cursor = after;
    while (static_cast<int>(dates.size()) < count) {
        const auto current = phase(cursor, calendar);
        Date boundary;
        if (const auto* weekdays = std::get_if<Weekdays>(&current))
            boundary = weekdays->next.start;
        else if (const auto* weekend = std::get_if<Weekend>(&current))
            boundary = weekend->interval.end;
        else
            break;
        // A boundary that does not move forward would repeat forever, so the list ends there.
        if (!(boundary > cursor)) break;
        dates.push_back(boundary);
        cursor = boundary;
    }
    return dates;
}

WeekendCountdown::Countdown WeekendCountdown::countdown(Date from, Date to, const icu::Calendar& calendar) {
    if (!(to > from)) return {};
    std::unique_ptr<icu::Calendar> work(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    work->setTime(from.unixTime() * 1000.0, status);
    const UDate target = to.unixTime() * 1000.0;
    Countdown result;
    // fieldDifference also advances the calendar by the units it counts, so the largest must come
    // first. From 11 June 12:00 to 14 June 00:00, 2 days lead to 13 June 12:00, then 12 hours
    // reach the target and 0 minutes remain.
    result.days = work->fieldDifference(target, UCAL_DATE, status);
    result.hours = work->fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    result.minutes = work->fieldDifference(target, UCAL_MINUTE, status);
    // One check is enough, because ICU calls do nothing once the status holds a failure.
    if (U_FAILURE(status)) return {};
    return result;
}

}  // namespace pellucor
