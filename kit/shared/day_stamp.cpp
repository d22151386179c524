/*
 * Turns an instant into the text key of its calendar day and such a key back into the instant at
 * which the day starts. Both directions build a fresh ICU Gregorian calendar for the requested
 * zone, so calls share no state. Formatting reads the calendar's fields; parsing checks the
 * numbers first, sets them as fields, and then reads the resulting instant back to catch years the
 * calendar cannot hold.
 */
#include "kit/shared/day_stamp.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include <unicode/gregocal.h>

#include "platform/foundation/time_zone_factory.h"

namespace pellucor::kit {

namespace {

// Lenient mode is what lets an excess day carry over. A null result makes `string` return
// "0000-00-00" and `date` return none.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const DayCalendar& calendar) {
    auto gregorian = platform::TimeZoneFactory::gregorian(calendar.timeZone);
    if (!gregorian) return nullptr;
    gregorian->setLenient(true);
    return gregorian;
}

// from_chars accepts a minus but no plus, so signs are handled first: "+07" gives 7, while "-7"
// and "+-7" give none. Trailing characters and overflow are refused too.
std::optional<std::int64_t> decimal(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '-' || piece.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string DayStamp::string(platform::Date date, const DayCalendar& calendar) {
    auto gregorian = makeCalendar(calendar);
    long long year = 0, month = 0, day = 0;
    if (gregorian) {
        UErrorCode status = U_ZERO_ERROR;
        gregorian->setTime(date.unixTime() * 1000.0, status);
        auto field = [&](UCalendarDateFields which) -> long long {
            UErrorCode fieldStatus = U_ZERO_ERROR;
            const int32_t value = gregorian->get(which, fieldStatus);
            return U_FAILURE(fieldStatus) ? 0 : value;
        };
        if (U_SUCCESS(status)) {
            year = field(UCAL_YEAR);
            // ICU counts months from 0, so January is read as 0 and written as 01; `date`
            // subtracts the 1 again.
            month = field(UCAL_MONTH) + 1;
            day = field(UCAL_DATE);
        }
    }
    // Three numbers of at most 20 characters, two dashes and the final NUL need 63 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", year, month, day);
    return text;
}

std::optional<platform::Date> DayStamp::date(std::string_view text, const DayCalendar& calendar) {
    std::vector<std::int64_t> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('-', start);
        if (end == std::string_view::npos) end = text.size();
        if (auto number = decimal(text.substr(start, end - start))) numbers.push_back(*number);
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    const auto [year, month, day] = std::tuple(numbers[0], numbers[1], numbers[2]);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    // The range is checked before the casts below, which would otherwise cut a large year down to
    // a different one.
    if (year > std::numeric_limits<int32_t>::max() || year < std::numeric_limits<int32_t>::min()) return std::nullopt;
    auto gregorian = makeCalendar(calendar);
    if (!gregorian) return std::nullopt;
    // A new calendar holds the current time; without clearing it, the hour and minute would remain
    // in the result.
    gregorian->clear();
    // For 2023-04-31 this sets month 3 and day 31, which resolves to 1 May. December has 31 days,
    // so a carry cannot leave the year and the year comparison below holds.
    gregorian->set(static_cast<int32_t>(year), static_cast<int32_t>(month - 1), static_cast<int32_t>(day));
    UErrorCode status = U_ZERO_ERROR;
    const UDate milliseconds = gregorian->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Past the calendar's range a day either wraps round to the other end
    // of time or is clamped to its last instant: it must read back as the
    // year asked for, at the same instant.
    gregorian->setTime(milliseconds, status);
    // The extended year carries no era, so an instant that wrapped round to before year 1 cannot
    // pass for the year asked for.
    const int32_t readBack = gregorian->get(UCAL_EXTENDED_YEAR, status);
    if (U_FAILURE(status) || readBack != year || gregorian->getTime(status) != milliseconds) return std::nullopt;
    return platform::Date::fromUnixTime(milliseconds / 1000.0);
}

}  // namespace pellucor::kit
