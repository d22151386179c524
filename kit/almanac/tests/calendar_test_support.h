#pragma once

// Calendars for the almanac's tests: Gregorian, a fixed zone, the root
// locale, and a chosen first weekday; never the machine's settings.

#include <gtest/gtest.h>

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "kit/almanac/tests/sky_test_support.h"

namespace pellucor::almanac_test {

inline std::unique_ptr<icu::Calendar> gregorian(const char* zone = "UTC", UCalendarDaysOfWeek firstDay = UCAL_SUNDAY,
                                                const char* locale = "en_US") {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale(locale), status);
    EXPECT_TRUE(U_SUCCESS(status));
    calendar->setFirstDayOfWeek(firstDay);
    return calendar;
}

}  // namespace pellucor::almanac_test
