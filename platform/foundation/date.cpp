/*
 * Converts between a count of seconds from 2001 and ISO 8601 text, with the calendar work done in
 * integers on days and seconds since 1970. Formatting splits off the fraction, shifts to the Unix
 * epoch and breaks the day number into year, month and day. Parsing walks the text with one shared
 * position that each helper advances on success, then checks ranges and runs the same calendar
 * arithmetic backwards. Both directions report failure by an empty result rather than by throwing.
 */
#include "platform/foundation/date.h"

#include "platform/foundation/clock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>

namespace pellucor::platform {
namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date, and back.
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March here, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // The Gregorian calendar repeats every 400 years, or 146097 days. Subtracting 399 first makes
    // the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives (0 + 2) / 5 + 0 = 0, and 1 January gives (153 *
    // 10 + 2) / 5 + 0 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 itself comes out as 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month;
    int day;
};

constexpr Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of a cycle, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

// Rounds towards minus infinity for a positive divisor, where plain division rounds towards zero.
// One second before 1970 is then day -1 with 86399 seconds left, not day 0 with a negative time.
constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits at `pos`.
std::optional<int> digits(std::string_view text, size_t& pos, size_t count) {
    // A failed read leaves `pos` where it was; it moves only once all the digits are accepted.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

Date Date::now() { return Clock::current().now(); }

std::ostream& operator<<(std::ostream& out, Date date) {
    return out << date.iso8601() << " (" << date.timeIntervalSinceReferenceDate() << ")";
}

std::string Date::iso8601() const {
    if (!std::isfinite(seconds_)) return {};
    // Split before adding the offset so the fraction keeps its precision.
    double whole = std::floor(seconds_);
    // Keeps the conversion to int64_t below in range; a value this large is millions of years
    // outside the printable range anyway.
    if (std::fabs(whole) > 1e15) return {};
    int64_t millis = std::llround((seconds_ - whole) * 1000.0);
    int64_t secs = static_cast<int64_t>(whole) + static_cast<int64_t>(unixEpochOffset);
    // Rounding can reach a full second: a fraction of 0.9996 becomes 1000 ms, which must carry
    // into the seconds because the field has three digits.
    if (millis == 1000) {
        millis = 0;
        ++secs;
    }
    const int64_t days = floorDiv(secs, 86400);
    const int64_t secOfDay = secs - days * 86400;
    const Civil c = civilFromDays(days);
    // Checked after the carry, since rounding up can push the last moment of 9999 into the year
    // 10000.
    if (c.year < 0 || c.year > 9999) return {};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(c.year), c.month,
                  c.day, static_cast<int>(secOfDay / 3600), static_cast<int>(secOfDay / 60 % 60),
                  static_cast<int>(secOfDay % 60), static_cast<int>(millis));
    return buffer;
}

std::optional<Date> Date::fromISO8601(std::string_view text) {
    size_t pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-')) return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || !expect(text, pos, 'T')) return std::nullopt;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;
    // The month test has to come before the day test, because daysInMonth uses the month as an
    // array index. A leap second (":60") is refused.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;

    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double scale = 0.1;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A dot must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }

    int64_t offset = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        const auto oh = digits(text, pos, 2);
        if (!oh) return std::nullopt;
        // The colon is optional, so "+05:30" and "+0530" both give 19800 seconds.
        if (pos < text.size() && text[pos] == ':') ++pos;
        const auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        offset = sign * (*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    // The offset is subtracted to get UTC: 12:00 at +02:00 is 10:00Z. The fraction stays out of
    // the integer sum and is added last.
    const int64_t secs = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
    return fromUnixTime(static_cast<double>(secs) + fraction);
}

}  // namespace pellucor::platform
