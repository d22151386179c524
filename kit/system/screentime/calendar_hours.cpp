#include "kit/system/screentime/calendar_hours.h"

#include <cmath>

#include <unicode/calendar.h>

namespace pellucor::kit {

CalendarHours::CalendarHours(const platform::Calendar& calendar) : calendar_(calendar.makeICUCalendar()) {}

CalendarHours::~CalendarHours() = default;

std::optional<CalendarHours::Hour> CalendarHours::hour(platform::Date date) {
    const double milliseconds = std::floor(date.unixTime() * 1000);
    if (!calendar_ || !std::isfinite(milliseconds) || std::fabs(milliseconds) > 1e17) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(milliseconds, status);
    const int number = calendar_->get(UCAL_HOUR_OF_DAY, status);
    const int minute = calendar_->get(UCAL_MINUTE, status);
    const int second = calendar_->get(UCAL_SECOND, status);
    const int millisecond = calendar_->get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Measured back from the instant rather than set on the wall clock, so
    // the hour that repeats when the clocks go back is each time its own.
    const double start = milliseconds - (minute * 60000.0 + second * 1000.0 + millisecond);
    return Hour{number, platform::Date::fromUnixTime((start + 3600000.0) / 1000)};
}

}  // namespace pellucor::kit
