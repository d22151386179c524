/*
 * Turns usage numbers and moments into short texts. Dates and token counts go through ICU or the
 * platform's date formats with the current calendar, while the surrounding words are fixed
 * English. Numbers pass through range checks before they are cast to integers, and values that
 * cannot be shown become a dash. The phrases for resets and ages choose their form by distance in
 * seconds, growing coarser the further away the moment lies.
 */
#include "kit/usage/model/ai_usage_words.h"

#include <cmath>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>

#include "platform/calendar/calendar.h"
#include "platform/calendar/date_formats.h"

namespace pellucor::kit::AIUsageWords {

using platform::Calendar;
using platform::Date;

namespace {

constexpr const char* dash = "\u2013";

// A finite value that fits a 64-bit integer, else none.
std::optional<std::int64_t> whole(double value) {
    // Casting a double outside the integer's range is undefined. The bound lies a little below 2
    // to the 63rd, about 9.22e18.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// A skeleton names just the wanted fields; the generator finds the order and punctuation the
// locale uses for them. An ICU failure gives an empty text.
std::string formatSkeleton(Date date, const char* skeleton) {
    const Calendar calendar = Calendar::current();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(calendar.icuLocale(), status));
    if (U_FAILURE(status)) return "";
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, calendar.icuLocale(), status);
    auto icuCalendar = calendar.makeICUCalendar();
    // One check covers the pattern and the format, because ICU calls do nothing once status holds
    // a failure.
    if (U_FAILURE(status) || !icuCalendar) return "";
    // The format takes ownership of the calendar, hence release; keeping it in the unique_ptr as
    // well would delete it twice.
    format.adoptCalendar(icuCalendar.release());
    icu::UnicodeString text;
    // ICU counts time in milliseconds, Date in seconds.
    format.format(date.unixTime() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string clockTime(Date date) { return platform::DateFormats::shortTime(date, Calendar::current()); }
std::string shortWeekday(Date date) { return formatSkeleton(date, "EEE"); }
std::string fullWeekday(Date date) { return platform::DateFormats::weekdayName(date, Calendar::current()); }
std::string dayAndMonth(Date date) { return formatSkeleton(date, "MMMd"); }

std::string tokens(std::int64_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(Calendar::current().icuLocale())
                               .notation(icu::number::Notation::compactShort())
                               .precision(icu::number::Precision::minMaxSignificantDigits(1, 3));
    const auto formatted = formatter.formatInt(count, status);
    // Plain digits are the fallback here and again after toString, which can fail by itself.
    if (U_FAILURE(status)) return std::to_string(count);
    std::string out;
    formatted.toString(status).toUTF8String(out);
    return U_SUCCESS(status) ? out : std::to_string(count);
}

std::string percent(double value) {
    // Rounded before whole, whose cast would only cut the fraction off: 42.5 becomes 43, not 42.
    const auto rounded = whole(std::round(value));
    if (!rounded) return dash;
    return std::to_string(*rounded) + "%";
}

std::string duration(double seconds) {
    // Negative and NaN input counts as 0, since neither is greater than 0. Started minutes are
    // dropped: 7859 seconds are 130 minutes, so "2 hr 10 min".
    const auto minutes = whole(std::trunc((seconds > 0 ? seconds : 0) / 60));
    if (!minutes) return dash;
    if (*minutes < 60) return std::to_string(*minutes) + " min";
    const std::int64_t hours = *minutes / 60, rest = *minutes % 60;
    if (rest == 0) return std::to_string(hours) + " hr";
    return std::to_string(hours) + " hr " + std::to_string(rest) + " min";
}

std::string resets(std::optional<Date> resetsAt, Date now, bool approximate) {
    if (!resetsAt) return "No reset time given";
    const double ahead = *resetsAt - now;
    // Written as a negation so that NaN lands here too, along with past moments and those less
    // than a minute ahead.
    if (!(ahead >= 60)) return "Starts over now";
    const std::string prefix = approximate ? "Resets about " : "Resets ";
    // Up to 20 hours the clock time alone is clear, as it cannot recur within that span. Up to 6
    // days a weekday suffices, because it cannot yet be today's own name again. Beyond that the
    // date is needed.
    if (ahead < 72000) return prefix + clockTime(*resetsAt) + " \u00b7 in " + duration(ahead);
    if (ahead < 518400) return prefix + shortWeekday(*resetsAt) + " " + clockTime(*resetsAt);
    return prefix + dayAndMonth(*resetsAt);
}

std::string unread(AIUsageUnread reason) {
    switch (reason) {
        case AIUsageUnread::storeBusy:
            return "not read yet, the store is busy";
        case AIUsageUnread::storeNotAFile:
            return "cannot be read, the store is not a file";
        case AIUsageUnread::walNotAFile:
            return "cannot be read, the store's -wal side file is not a file";
        case AIUsageUnread::shmNotAFile:
            return "cannot be read, the store's -shm side file is not a file";
        case AIUsageUnread::journalNotAFile:
            return "cannot be read, the store's -journal side file is not a file";
        case AIUsageUnread::storeNotPermitted:
            return "cannot be read, permission denied";
        case AIUsageUnread::walNotPermitted:
            return "cannot be read, the store's -wal side file: permission denied";
        case AIUsageUnread::shmNotPermitted:
            return "cannot be read, the store's -shm side file: permission denied";
        case AIUsageUnread::journalNotPermitted:
            return "cannot be read, the store's -journal side file: permission denied";
        case AIUsageUnread::storeOtherShape:
            return "cannot be read, the store holds no table of messages it knows";
        case AIUsageUnread::storeUnreadable:
            return "cannot be read, the store is damaged or not a database";
    }
    // Covers a value outside the listed reasons and keeps a return on every path.
    return "not read yet";
}

std::string age(Date date, Date now) {
    const double ago = now - date;
    // Rules out NaN and infinity, so the casts below get finite values, each already bounded by
    // its own test.
    if (!std::isfinite(ago)) return dash;
    // A date in the future gives a negative age and also reads "Now". From 90 seconds on, units
    // are cut, not rounded: 90 gives "1 min ago", 7199 gives "1 hr ago".
    if (ago < 90) return "Now";
    if (ago < 3600) return std::to_string(static_cast<std::int64_t>(ago / 60)) + " min ago";
    if (ago < 86400) return std::to_string(static_cast<std::int64_t>(ago / 3600)) + " hr ago";
    return "As of " + dayAndMonth(date);
}

// Uses the same limits as resets, so the compact and the long text change form at the same
// moments.
std::string resetTime(std::optional<Date> date, Date now) {
    if (!date) return dash;
    const double ahead = *date - now;
    if (!(ahead >= 60)) return "Now";
    if (ahead < 72000) return clockTime(*date);
    if (ahead < 518400) return shortWeekday(*date);
    return dayAndMonth(*date);
}

}  // namespace pellucor::kit::AIUsageWords
