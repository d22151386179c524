#pragma once

// Calendars for the almanac's tests: Gregorian, a fixed zone of the system's, the root
// locale, and a chosen first weekday; never the machine's settings.

#include <gtest/gtest.h>

#include <memory>

#include <unicode/gregocal.h>

#include "kit/almanac/tests/sky_test_support.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor::almanac_test {

inline std::unique_ptr<icu::Calendar> gregorian(const char* zone = "UTC", UCalendarDaysOfWeek firstDay = UCAL_SUNDAY,
                                                const char* locale = "en_US") {
    auto calendar = platform::TimeZoneFactory::gregorian(zone, icu::Locale(locale));
    EXPECT_NE(calendar, nullptr);
    calendar->setFirstDayOfWeek(firstDay);
    return calendar;
}

}  // namespace pellucor::almanac_test
