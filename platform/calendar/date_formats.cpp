#include "platform/calendar/date_formats.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

namespace pellucor::platform {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

UDate icuDate(Date date) { return date.unixTime() * 1000.0; }

icu::Locale plainLocale(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(locale.c_str());
}

std::string format(std::unique_ptr<icu::DateFormat> format, Date date, const Calendar& calendar) {
    auto icuCalendar = calendar.makeICUCalendar();
    if (!format || !icuCalendar) return "";
    format->adoptCalendar(icuCalendar.release());
    icu::UnicodeString text;
    format->format(icuDate(date), text);
    return utf8(text);
}

}  // namespace

std::string DateFormats::shortTime(Date date, const Calendar& calendar) {
    return format(std::unique_ptr<icu::DateFormat>(
                      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, calendar.icuLocale())),
                  date, calendar);
}

std::string DateFormats::timeRange(Date start, Date end, const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(icu::UnicodeString("jm"), calendar.icuLocale(), status));
    auto icuCalendar = calendar.makeICUCalendar();
    if (U_FAILURE(status) || !format || !icuCalendar) return "";
    format->setTimeZone(icuCalendar->getTimeZone());
    icu::DateInterval interval(icuDate(start), icuDate(end));
    icu::UnicodeString text;
    icu::FieldPosition position;
    format->format(&interval, text, position, status);
    return U_SUCCESS(status) ? utf8(text) : "";
}

std::string DateFormats::weekdayName(Date date, const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    auto pattern = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEEE"), calendar.icuLocale(), status);
    if (U_FAILURE(status)) return "";
    return format(std::move(pattern), date, calendar);
}

std::string DateFormats::duration(long long minutes, const std::string& locale) {
    return duration(static_cast<double>(std::max(minutes, 0LL)) * 60, {DurationUnit::hour, DurationUnit::minute}, 2,
                    locale);
}

std::string DateFormats::duration(double seconds, const std::vector<DurationUnit>& units, int maxUnits,
                                  const std::string& locale) {
    if (units.empty()) return "";
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(plainLocale(locale), UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) return "";
    const auto unitSeconds = [](DurationUnit unit) {
        return unit == DurationUnit::day ? 86400LL : unit == DurationUnit::hour ? 3600LL : 60LL;
    };
    const auto makeUnit = [&](DurationUnit unit) {
        return unit == DurationUnit::day    ? icu::MeasureUnit::createDay(status)
               : unit == DurationUnit::hour ? icu::MeasureUnit::createHour(status)
                                            : icu::MeasureUnit::createMinute(status);
    };
    // Whole seconds, bounded so that no unit's count overflows.
    long long left = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::min(seconds, 1e15)) : 0;
    std::vector<icu::Measure> measures;
    int counted = 0;
    for (const auto unit : units) {
        if (counted >= maxUnits) break;
        const auto value = left / unitSeconds(unit);
        left %= unitSeconds(unit);
        // Once a unit is shown, every later one counts towards the limit.
        if (value == 0 && counted == 0) continue;
        ++counted;
        if (value != 0) measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), makeUnit(unit), status);
    }
    if (measures.empty())
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(0)), makeUnit(units.back()), status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    return U_SUCCESS(status) ? utf8(text) : "";
}

std::string DateFormats::groupedInteger(long long value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(plainLocale(locale), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(true);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string DateFormats::decimal(double value, int fewest, int most, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(plainLocale(locale), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(true);
    format->setMinimumFractionDigits(fewest);
    format->setMaximumFractionDigits(most);
    icu::UnicodeString text;
    format->format(value, text);
    return utf8(text);
}

std::string DateFormats::skeleton(Date date, const Calendar& calendar, const std::string& skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> pattern(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString::fromUTF8(skeleton), calendar.icuLocale(), status));
    if (U_FAILURE(status)) return "";
    return format(std::move(pattern), date, calendar);
}

std::string DateFormats::relativeDateTime(Date date, const Calendar& calendar) {
    std::unique_ptr<icu::DateFormat> relative(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, calendar.icuLocale()));
    if (!relative) return "";
    // The text stands alone: "Today", not "today".
    UErrorCode status = U_ZERO_ERROR;
    relative->setContext(UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
    return format(std::move(relative), date, calendar);
}

}  // namespace pellucor::platform
