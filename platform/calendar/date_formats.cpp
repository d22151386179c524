#include "platform/calendar/date_formats.h"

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

UDate udate(Date date) { return date.unixTime() * 1000.0; }

icu::Locale plainLocale(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale::createCanonical(locale.c_str());
}

std::string format(std::unique_ptr<icu::DateFormat> format, Date date, const Calendar& calendar) {
    auto icuCalendar = calendar.makeICUCalendar();
    if (!format || !icuCalendar) return "";
    format->adoptCalendar(icuCalendar.release());
    icu::UnicodeString text;
    format->format(udate(date), text);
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
    icu::DateInterval interval(udate(start), udate(end));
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
    if (minutes < 0) minutes = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(plainLocale(locale), UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) return "";
    std::vector<icu::Measure> measures;
    auto add = [&](long long value, icu::MeasureUnit* unit) {
        if (value == 0 && !measures.empty()) {
            delete unit;
            return;
        }
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), unit, status);
    };
    if (minutes >= 60) add(minutes / 60, icu::MeasureUnit::createHour(status));
    if (minutes % 60 != 0 || minutes == 0) add(minutes % 60, icu::MeasureUnit::createMinute(status));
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

}  // namespace pellucor::platform
