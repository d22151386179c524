/*
 * Words dates, time ranges, durations and numbers through ICU. The date functions pass a kind and
 * a maker to madeOnce, which keeps finished formats per thread, keyed by kind and calendar
 * identity; dateFormat adds the calendar's system and zone, and `format` turns the result into
 * UTF-8. Durations and numbers build a new format on each call and need only a locale. When ICU
 * cannot make a format, dates and durations come back empty and numbers come back as plain digits.
 */
#include "platform/calendar/date_formats.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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

// ICU counts milliseconds from 1970 as a double, so 1.5 seconds becomes 1500.
UDate icuDate(Date date) { return date.unixTime() * 1000.0; }

// Canonical form brings spellings such as "en-US" and "en_US" to the same locale.
icu::Locale plainLocale(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(locale.c_str());
}

// Formats cost far more to make than to use (a list of events words
// thousands of times): each thread keeps the few it made, by kind and
// calendar. None when it cannot be made.
template <class Format>
Format* madeOnce(const std::string& kind, const Calendar& calendar,
                 const std::function<std::unique_ptr<Format>()>& make) {
    constexpr size_t kept = 32;
    // Each Format type gets its own map in each thread, so no lock is needed and the cast at the
    // end is sound: a map holds only formats its own maker returned.
    thread_local std::map<std::string, std::unique_ptr<icu::Format>> made;
    // The identity names the machine's zone and default locale as they are now, so when either
    // changes the key changes and a new format is made.
    const std::string key = kind + '\n' + calendar.identity();
    auto found = made.find(key);
    if (found == made.end()) {
        std::unique_ptr<icu::Format> format = make();
        // A full map is emptied whole, which deletes formats handed out earlier. A returned
        // pointer is therefore good only until the next call on the same thread; use it at once
        // and do not store it.
        if (made.size() >= kept) made.clear();
        // A null from a failed maker is kept as well, so the failure is not tried again until the
        // map is emptied.
        found = made.emplace(key, std::move(format)).first;
    }
    return static_cast<Format*>(found->second.get());
}

// A date format in the calendar's system and zone.
icu::DateFormat* dateFormat(const std::string& kind, const Calendar& calendar,
                            const std::function<icu::DateFormat*()>& make) {
    return madeOnce<icu::DateFormat>(kind, calendar, [&]() -> std::unique_ptr<icu::DateFormat> {
        std::unique_ptr<icu::DateFormat> format(make());
        auto icuCalendar = calendar.makeICUCalendar();
        if (!format || !icuCalendar) return nullptr;
        // Replaces the calendar ICU chose from the locale and the default zone. The format becomes
        // its owner, hence the release.
        format->adoptCalendar(icuCalendar.release());
        return format;
    });
}

// A null format gives empty text, so callers can pass on what dateFormat returns without checking
// it.
std::string format(icu::DateFormat* format, Date date) {
    if (!format) return "";
    icu::UnicodeString text;
    format->format(icuDate(date), text);
    return utf8(text);
}

}  // namespace

std::string DateFormats::shortTime(Date date, const Calendar& calendar) {
    return format(
        dateFormat("short time", calendar,
                   [&] { return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, calendar.icuLocale()); }),
        date);
}

std::string DateFormats::timeRange(Date start, Date end, const Calendar& calendar) {
    auto* format = madeOnce<icu::DateIntervalFormat>("time range", calendar, [&] {
        UErrorCode status = U_ZERO_ERROR;
        // In a skeleton "j" stands for the hour in the locale's preferred cycle, so one skeleton
        // serves both 12-hour and 24-hour locales.
        std::unique_ptr<icu::DateIntervalFormat> made(
            icu::DateIntervalFormat::createInstance(icu::UnicodeString("jm"), calendar.icuLocale(), status));
        auto icuCalendar = calendar.makeICUCalendar();
        if (U_FAILURE(status) || !made || !icuCalendar) return std::unique_ptr<icu::DateIntervalFormat>();
        // The zone is copied, so icuCalendar may end with this lambda.
        made->setTimeZone(icuCalendar->getTimeZone());
        return made;
    });
    if (!format) return "";
    UErrorCode status = U_ZERO_ERROR;
    icu::DateInterval interval(icuDate(start), icuDate(end));
    icu::UnicodeString text;
    icu::FieldPosition position;
    format->format(&interval, text, position, status);
    return U_SUCCESS(status) ? utf8(text) : "";
}

std::string DateFormats::weekdayName(Date date, const Calendar& calendar) {
    return format(dateFormat("weekday", calendar,
                             [&]() -> icu::DateFormat* {
                                 UErrorCode status = U_ZERO_ERROR;
                                 auto pattern = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEEE"),
                                                                                        calendar.icuLocale(), status);
                                 // On failure the unique_ptr still owns the half-made format and
                                 // deletes it; ownership is given up only on success.
                                 return U_SUCCESS(status) ? pattern.release() : nullptr;
                             }),
                  date);
}

std::string DateFormats::duration(long long minutes, const std::string& locale) {
    // Negative minutes count as zero. 65 minutes become 3900 seconds, which the other overload
    // words as 1 hour and 5 minutes; 0 gives zero minutes.
    return duration(static_cast<double>(std::max(minutes, 0LL)) * 60, {DurationUnit::hour, DurationUnit::minute}, 2,
                    locale);
}

// Takes each unit in turn out of what is left, so `units` must run from largest to smallest. With
// day, hour and minute and two units at most, 183900 seconds give 2 days, leaving 11100, then 3
// hours; the last 300 seconds are dropped.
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
        // A zero unit after the first shown one uses up a place without being worded. With two
        // units at most, 86700 seconds are 1 day and 0 hours, so the loop stops and the 5 minutes
        // are not shown.
        ++counted;
        // The Measure takes ownership of the unit that makeUnit created. All these calls share one
        // status, so a failure in any of them leads to the empty text at the end.
        if (value != 0) measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), makeUnit(unit), status);
    }
    // Reached when every unit came to zero, as 59 seconds do in hours and minutes.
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
    // The 64-bit overload keeps every digit; passing through a double would round values beyond
    // 2^53.
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string DateFormats::decimal(double value, int fewest, int most, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(plainLocale(locale), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setGroupingUsed(true);
    // 1234.5 in English with at least 2 digits reads "1,234.50", and with 0 to 2 digits "1,234.5".
    format->setMinimumFractionDigits(fewest);
    format->setMaximumFractionDigits(most);
    icu::UnicodeString text;
    format->format(value, text);
    return utf8(text);
}

std::string DateFormats::skeleton(Date date, const Calendar& calendar, const std::string& skeleton) {
    // The skeleton is part of the kind, so each one has its own kept format and takes one of the
    // 32 places.
    return format(dateFormat("skeleton " + skeleton, calendar,
                             [&]() -> icu::DateFormat* {
                                 UErrorCode status = U_ZERO_ERROR;
                                 std::unique_ptr<icu::DateFormat> pattern(icu::DateFormat::createInstanceForSkeleton(
                                     icu::UnicodeString::fromUTF8(skeleton), calendar.icuLocale(), status));
                                 return U_SUCCESS(status) ? pattern.release() : nullptr;
                             }),
                  date);
}

std::string DateFormats::relativeDateTime(Date date, const Calendar& calendar) {
    return format(dateFormat("relative date and time", calendar,
                             [&]() -> icu::DateFormat* {
                                 // ICU picks the day's word when it formats, not when the format
                                 // is made, so a kept one still serves after midnight.
                                 icu::DateFormat* relative = icu::DateFormat::createDateTimeInstance(
                                     icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, calendar.icuLocale());
                                 // The text stands alone: "Today", not "today".
                                 UErrorCode status = U_ZERO_ERROR;
                                 if (relative) relative->setContext(UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
                                 return relative;
                             }),
                  date);
}

}  // namespace pellucor::platform
