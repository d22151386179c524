#include "kit/timers/day_timeline.h"

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace pellucor::kit {

std::vector<platform::Date> DayTimeline::dayStarts(platform::Date after, std::int64_t count,
                                                   const DayCalendar& calendar) {
    std::vector<platform::Date> starts;
    if (count <= 0) return starts;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(
        calendar.timeZone.empty() ? icu::TimeZone::detectHostTimeZone()
                                  : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::GregorianCalendar gregorian(zone.release(), status);
    if (U_FAILURE(status)) return starts;
    gregorian.setTime(after.unixTime() * 1000.0, status);
    const int32_t year = gregorian.get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = gregorian.get(UCAL_MONTH, status);
    const int32_t day = gregorian.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return starts;
    gregorian.clear();
    gregorian.set(UCAL_EXTENDED_YEAR, year);
    gregorian.set(UCAL_MONTH, month);
    gregorian.set(UCAL_DATE, day);
    for (std::int64_t index = 0; index < count; ++index) {
        gregorian.add(UCAL_DATE, 1, status);
        const UDate milliseconds = gregorian.getTime(status);
        if (U_FAILURE(status)) break;
        starts.push_back(platform::Date::fromUnixTime(milliseconds / 1000.0));
    }
    return starts;
}

}  // namespace pellucor::kit
