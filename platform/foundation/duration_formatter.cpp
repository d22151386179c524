/*
 * Turns a number of seconds into localized hours-and-minutes text through ICU. Both public forms
 * first reduce the value to whole minutes and then share one formatting routine, differing in
 * width and in whether zero parts are kept. Whenever ICU reports an error, the result is a plain
 * "h:mm" text instead, so callers get something readable in any case.
 */
#include "platform/foundation/duration_formatter.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace pellucor::platform {

namespace {

struct HoursAndMinutes {
    std::int64_t hours;
    std::int64_t minutes;
    bool negative;
};

HoursAndMinutes split(double seconds) {
    // A time beyond any battery's (or not a number) must not overflow the
    // conversion; a century is plenty.
    constexpr double limit = 100.0 * 365 * 24 * 3600;
    // Must come before the clamp, which passes NaN through. Infinities become 0 as well, not the
    // limit.
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, -limit, limit);
    // Seconds are dropped, not rounded: 3725 gives 62 minutes, so 1 hour and 2 minutes. At -30 the
    // total is 0 and the sign goes too, which avoids "-0:00".
    auto total = static_cast<std::int64_t>(std::abs(seconds) / 60);
    return {total / 60, total % 60, seconds < 0 && total > 0};
}

std::string plainClock(const HoursAndMinutes& time) {
    std::string minutes = std::to_string(time.minutes);
    if (minutes.size() < 2) minutes.insert(0, "0");
    return (time.negative ? "-" : "") + std::to_string(time.hours) + ":" + minutes;
}

std::string format(const HoursAndMinutes& time, UMeasureFormatWidth width, bool keepZeros,
                   const std::optional<std::string>& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = locale ? icu::Locale(locale->c_str()) : icu::Locale::getDefault();
    icu::MeasureFormat formatter(where, width, status);
    if (U_FAILURE(status)) return plainClock(time);
    // The sign goes on the first part alone: -5400 seconds becomes -1 hour and 30 minutes.
    const double sign = time.negative ? -1 : 1;
    std::vector<icu::Measure> measures;
    if (keepZeros || time.hours != 0)
        measures.emplace_back(icu::Formattable(sign * static_cast<double>(time.hours)),
                              icu::MeasureUnit::createHour(status), status);
    // The empty test keeps a duration of zero from producing no parts at all; it shows as zero
    // minutes.
    if (keepZeros || time.minutes != 0 || measures.empty())
        measures.emplace_back(icu::Formattable(measures.empty() ? sign * static_cast<double>(time.minutes)
                                                                : static_cast<double>(time.minutes)),
                              icu::MeasureUnit::createMinute(status), status);
    // One check covers the unit calls above, because ICU functions leave a failed status in place.
    if (U_FAILURE(status)) return plainClock(time);
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) return plainClock(time);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string DurationFormatter::clock(double seconds, const std::optional<std::string>& locale) {
    return format(split(seconds), UMEASFMT_WIDTH_NUMERIC, true, locale);
}

std::string DurationFormatter::abbreviated(double seconds, const std::optional<std::string>& locale) {
    // Zero parts are left out, so 3600 seconds shows the hour alone and 300 seconds the minutes
    // alone.
    return format(split(seconds), UMEASFMT_WIDTH_SHORT, false, locale);
}

}  // namespace pellucor::platform
