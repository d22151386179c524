/*
 * Formats a date through ICU with the pattern that the calendar's locale prefers for a skeleton.
 */
#include "kit/almanac/calendar_text.h"

#include <memory>

#include <unicode/datefmt.h>

namespace pellucor {

icu::Locale CalendarText::locale(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = calendar.getLocale(ULOC_VALID_LOCALE, status);
    // A bogus or unnamed locale counts as none, just like a failed lookup.
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getName()).empty())
        return icu::Locale::getDefault();
    return locale;
}

std::string CalendarText::format(const icu::Calendar& calendar, platform::Date date, std::string_view skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    // The formatter adopts the calendar it is given, so it gets a clone and the caller keeps its
    // own.
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createInstanceForSkeleton(
        calendar.clone(), icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), int32_t(skeleton.size()))),
        locale(calendar), status));
    if (U_FAILURE(status) || !formatter) return {};
    icu::UnicodeString text;
    // ICU dates are in milliseconds.
    formatter->format(date.unixTime() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace pellucor
