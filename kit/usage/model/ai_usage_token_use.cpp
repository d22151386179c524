/*
 * Builds a tool's token figures from per-minute buckets and later ages them. fromMinutes makes one
 * ascending pass that fills the week, its days and the latest five-hour window together; current
 * then drops what has ended by a later moment, and tokens looks up a single day. fromMinutes does
 * not itself drop an ended window, so a reader that needs present figures goes through current.
 * Days follow the user's calendar, not fixed steps of 86400 seconds.
 */
#include "kit/usage/model/ai_usage_token_use.h"

#include <cmath>
#include <limits>

#include <unicode/calendar.h>

#include "platform/calendar/calendar.h"

namespace pellucor::kit {

using platform::Calendar;
using platform::CalendarUnit;
using platform::Date;

namespace {

// The local date's Julian day number in the user's calendar.
std::optional<std::int64_t> aiUsageCalendarDay(Date date) {
    const auto calendar = Calendar::current().makeICUCalendar();
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.unixTime() * 1000, status);
    const std::int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

}  // namespace

std::int64_t aiUsageUnixMinute(double unixSeconds) {
    const double minutes = std::trunc(unixSeconds / 60);
    // Casting a double outside the 64-bit range is undefined, so such values are replaced first:
    // large positive ones become the maximum, large negative ones and not-a-number become 0.
    if (!(minutes > -9.2e18 && minutes < 9.2e18)) return minutes > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    return static_cast<std::int64_t>(minutes);
}

AIUsageTokenUse::AIUsageTokenUse(std::optional<Date> windowStart, std::int64_t window, Date weekStart,
                                 std::int64_t week, std::vector<std::int64_t> days, std::optional<Date> lastUsed)
    : windowStart(windowStart),
      window(window),
      weekStart(weekStart),
      week(week),
      days(std::move(days)),
      lastUsed(lastUsed) {
    this->days.resize(7, 0);
}

std::optional<Date> AIUsageTokenUse::windowEnd() const {
    if (!windowStart) return std::nullopt;
    return *windowStart + windowLength;
}

Date AIUsageTokenUse::startOfWeek(Date date) {
    const Calendar calendar = Calendar::current();
    if (auto week = calendar.interval(CalendarUnit::weekOfYear, date)) return week->start;
    return calendar.startOfDay(date);
}

double AIUsageTokenUse::countingHorizon(Date now) {
    // Early in a week the day-ago bound is the earlier one, so a five-hour window that began
    // before the week is still covered.
    return std::min((now - 86400).unixTime(), startOfWeek(now).unixTime());
}

AIUsageTokenUse AIUsageTokenUse::fromMinutes(const AIUsageMinutes& minutes, Date weekStart, Date now) {
    AIUsageTokenUse use;
    use.weekStart = weekStart;
    const Calendar calendar = Calendar::current();
    const std::int64_t weekMinute = aiUsageUnixMinute(weekStart.unixTime());
    const Date dayStart = calendar.startOfDay(weekStart);
    std::int64_t boundaries[8];
    for (int index = 0; index <= 7; ++index) {
        // Each day's own start: a day after one that began at 01:00 may begin at midnight.
        const auto date = calendar.adding(CalendarUnit::day, index, dayStart);
        boundaries[index] =
            date ? aiUsageUnixMinute(calendar.startOfDay(*date).unixTime()) : std::numeric_limits<std::int64_t>::max();
    }
    std::optional<std::int64_t> start;
    std::int64_t total = 0;
    const std::int64_t lastMinute = aiUsageUnixMinute((now + clockSkew).unixTime());
    for (const auto& [minute, tokens] : minutes) {
        if (tokens <= 0) continue;
        // The map is in ascending order, so all later minutes wait as well and the pass can stop.
        if (minute > lastMinute) {
            use.nextHeld = Date::fromUnixTime(static_cast<double>(minute) * 60);
            break;
        }
        if (minute >= weekMinute) {
            use.week = aiUsageSaturatingAdd(use.week, tokens);
            // Going back from the last day, the first start not after the minute names its day.
            // Entry 7 is the end of the seventh day and keeps later minutes out of the last one.
            for (int index = 6; index >= 0; --index) {
                if (minute >= boundaries[index]) {
                    if (minute < boundaries[7]) use.days[index] = aiUsageSaturatingAdd(use.days[index], tokens);
                    break;
                }
            }
        }
        // A window opens at its first use and lasts 300 minutes: use at minutes 1000, 1200 and
        // 1299 shares one, and 1300 opens the next. Minutes before the week take part too, since a
        // window may span the week's start.
        if (start && minute < *start + 300) {
            total = aiUsageSaturatingAdd(total, tokens);
        } else {
            start = minute;
            total = tokens;
        }
        // A minute within the allowed skew may lie ahead of now, hence the cap.
        use.lastUsed = std::min(now, Date::fromUnixTime(static_cast<double>(minute) * 60));
    }
    if (start) {
        use.windowStart = std::min(now, Date::fromUnixTime(static_cast<double>(*start) * 60));
        use.window = total;
    }
    return use;
}

// More than two days must separate the starts: one that moves by a day, as when the first weekday
// changes from Sunday to Monday, keeps the counts, while the next week starts about seven days
// later.
bool AIUsageTokenUse::isNewWeek(Date start, Date oldStart) { return start - oldStart > 172800; }

std::optional<int> AIUsageTokenUse::dayIndex(Date date, Date weekStart) {
    // By the difference of calendar dates: a day whose start is not midnight
    // (a change to summer time at 00:00) still counts as one.
    const auto from = aiUsageCalendarDay(weekStart);
    const auto to = aiUsageCalendarDay(date);
    if (!from || !to || *to < *from || *to - *from >= 7) return std::nullopt;
    return static_cast<int>(*to - *from);
}

AIUsageTokenUse AIUsageTokenUse::current(Date now) const {
    AIUsageTokenUse aged = *this;
    // A window that ends exactly at now has ended: one from 08:00 is gone at 13:00.
    if (aged.windowStart && !(*aged.windowStart + windowLength > now)) {
        aged.windowStart.reset();
        aged.window = 0;
    }
    const Date start = startOfWeek(now);
    if (isNewWeek(start, aged.weekStart)) {
        aged.weekStart = start;
        aged.week = 0;
        aged.days.assign(7, 0);
    }
    return aged;
}

std::optional<std::int64_t> AIUsageTokenUse::tokens(Date date) const {
    // Measured from the stored weekStart without aging; an index from dayIndex is 0 to 6, which
    // the seven entries cover.
    const auto index = dayIndex(date, weekStart);
    if (!index) return std::nullopt;
    return days[*index];
}

}  // namespace pellucor::kit
