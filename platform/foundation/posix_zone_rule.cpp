#include "platform/foundation/posix_zone_rule.h"

#include <cctz/civil_time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

namespace pellucor::platform {

namespace {

class RuleText {
  public:
    explicit RuleText(std::string_view text) : text_(text) {}
    bool done() const { return at_ == text_.size(); }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool peekDigitOrSign() const {
        return at_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '+' || text_[at_] == '-');
    }

    // Three or more letters, or anything of letters, digits, + and - in <>.
    bool name() {
        std::size_t count = 0;
        if (take('<')) {
            while (at_ < text_.size() && text_[at_] != '>') {
                const unsigned char c = static_cast<unsigned char>(text_[at_]);
                if (!std::isalnum(c) && c != '+' && c != '-') return false;
                ++at_, ++count;
            }
            return take('>') && count >= 3;
        }
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])))
            ++at_, ++count;
        return count >= 3;
    }

    // Digits as the C library's scanf reads an unsigned short: the value
    // modulo 65536, or 65535 past what an unsigned long holds.
    std::optional<int> number() {
        std::uint64_t value = 0;
        bool saturated = false;
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            const int digit = text_[at_++] - '0';
            if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / 10) saturated = true;
            if (!saturated) value = value * 10 + static_cast<std::uint64_t>(digit);
        }
        if (at_ == start) return std::nullopt;
        return saturated ? 0xFFFF : static_cast<int>(value & 0xFFFF);
    }

    // [+-]hh[:mm[:ss]] in seconds, each part at most `most` of its kind
    // (larger ones are cut to it, as the C library does with offsets).
    struct Most {
        int hours, minutes, seconds;
    };
    std::optional<std::int32_t> duration(Most most) {
        const bool negative = take('-');
        if (!negative) take('+');
        const auto hours = number();
        if (!hours) return std::nullopt;
        std::int32_t seconds = std::min(*hours, most.hours) * 3600;
        if (take(':')) {
            const auto minutes = number();
            if (!minutes) return std::nullopt;
            seconds += std::min(*minutes, most.minutes) * 60;
            if (take(':')) {
                const auto rest = number();
                if (!rest) return std::nullopt;
                seconds += std::min(*rest, most.seconds);
            }
        }
        return negative ? -seconds : seconds;
    }

    std::optional<PosixZoneRule::Change> change() {
        using Kind = PosixZoneRule::Change::Kind;
        PosixZoneRule::Change made;
        if (take('M')) {
            made.kind = Kind::monthWeekday;
            const auto month = number();
            if (!month || *month < 1 || *month > 12 || !take('.')) return std::nullopt;
            const auto week = number();
            if (!week || *week < 1 || *week > 5 || !take('.')) return std::nullopt;
            const auto weekday = number();
            if (!weekday || *weekday > 6) return std::nullopt;
            made.month = *month, made.week = *week, made.weekday = *weekday;
        } else if (take('J')) {
            made.kind = Kind::julianNoLeap;
            const auto day = dayNumber();
            if (!day || *day < 1) return std::nullopt;
            made.day = *day;
        } else {
            made.kind = Kind::dayOfYear;
            const auto day = dayNumber();
            if (!day) return std::nullopt;
            made.day = *day;
        }
        if (take('/')) {
            // Any count of hours, minutes and seconds.
            const auto time = duration({0xFFFF, 0xFFFF, 0xFFFF});
            if (!time) return std::nullopt;
            made.time = *time;
        }
        return made;
    }

  private:
    // A day of the year, 0 to 365, read whole.
    std::optional<int> dayNumber() {
        int value = 0, digits = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = std::min(value * 10 + (text_[at_++] - '0'), 366);
            ++digits;
        }
        return digits && value <= 365 ? std::optional<int>(value) : std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The local midnight of the change's day in `year`, as days since 1970.
std::int64_t changeDay(const PosixZoneRule::Change& change, int year) {
    using Kind = PosixZoneRule::Change::Kind;
    const cctz::civil_day epoch(1970, 1, 1), newYear(year, 1, 1);
    switch (change.kind) {
        case Kind::julianNoLeap: {
            // Day 60 is always March 1.
            const int skipped = isLeap(year) && change.day >= 60 ? 1 : 0;
            return (newYear + (change.day - 1 + skipped)) - epoch;
        }
        case Kind::dayOfYear:
            return (newYear + change.day) - epoch;
        case Kind::monthWeekday: {
            const cctz::civil_day first(year, change.month, 1);
            // cctz counts weekdays from Monday; the rule from Sunday.
            const int firstWeekday = (static_cast<int>(cctz::get_weekday(first)) + 1) % 7;
            int day = 1 + (change.weekday - firstWeekday + 7) % 7 + (change.week - 1) * 7;
            const int monthLength =
                static_cast<int>(cctz::civil_day(cctz::civil_month(year, change.month) + 1) - first);
            while (day > monthLength)
                day -= 7;
            return (first + (day - 1)) - epoch;
        }
    }
    return 0;
}

}  // namespace

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view text) {
    // Offsets past 24 hours, and minutes or seconds past 59, are cut there.
    constexpr RuleText::Most mostOffset{24, 59, 59};
    RuleText rule(text);
    PosixZoneRule made;
    if (!rule.name()) return std::nullopt;
    const auto standard = rule.duration(mostOffset);
    if (!standard) return std::nullopt;
    made.standardOffset = -*standard;
    if (rule.done()) return made;
    if (!rule.name()) return std::nullopt;
    Daylight daylight;
    daylight.offset = made.standardOffset + 3600;
    if (rule.peekDigitOrSign()) {
        const auto offset = rule.duration(mostOffset);
        if (!offset) return std::nullopt;
        daylight.offset = -*offset;
    }
    // A change left out, or the whole rule ("EST5EDT", "EST5EDT,"), is the
    // United States' for that change.
    daylight.start = {Change::Kind::monthWeekday, 3, 2, 0};
    daylight.end = {Change::Kind::monthWeekday, 11, 1, 0};
    for (Change* change : {&daylight.start, &daylight.end}) {
        if (rule.done()) break;
        if (!rule.take(',')) return std::nullopt;
        if (rule.done()) break;
        const auto given = rule.change();
        if (!given) return std::nullopt;
        *change = *given;
    }
    if (!rule.done()) return std::nullopt;
    made.daylight = daylight;
    return made;
}

namespace {

std::int64_t newYearInstant(int year) { return (cctz::civil_day(year, 1, 1) - cctz::civil_day(1970, 1, 1)) * 86400; }

// The instants of the year's start and end of daylight time: the start is
// read in standard time, the end in daylight time.
std::pair<std::int64_t, std::int64_t> changeInstants(const PosixZoneRule& rule, int year) {
    const PosixZoneRule::Daylight& daylight = *rule.daylight;
    return {changeDay(daylight.start, year) * 86400 + daylight.start.time - rule.standardOffset,
            changeDay(daylight.end, year) * 86400 + daylight.end.time - daylight.offset};
}

}  // namespace

// As the C library decides it: by the two changes worked out for the UTC
// year of the instant, even where a change's hour count moves it into
// another year.
bool PosixZoneRule::daylightAt(std::int64_t instant, int year) const {
    if (!daylight) return false;
    const auto [start, end] = changeInstants(*this, year);
    // A start after the end: daylight time across the new year.
    return start > end ? instant < end || instant >= start : instant >= start && instant < end;
}

bool PosixZoneRule::daylightAtStartOf(int fromYear) const { return daylightAt(newYearInstant(fromYear), fromYear); }

std::vector<PosixZoneRule::Shift> PosixZoneRule::shifts(int fromYear, int toYear) const {
    std::vector<Shift> made;
    if (!daylight) return made;
    bool before = daylightAt(newYearInstant(fromYear) - 1, fromYear - 1);
    for (int year = fromYear; year <= toYear; ++year) {
        const std::int64_t first = newYearInstant(year), next = newYearInstant(year + 1);
        // The offset can change only at the year's first moment and at the
        // year's two changes.
        const auto [start, end] = changeInstants(*this, year);
        std::vector<std::int64_t> moments{first};
        for (const std::int64_t moment : {std::min(start, end), std::max(start, end)})
            if (moment > first && moment < next) moments.push_back(moment);
        for (const std::int64_t moment : moments) {
            const bool now = daylightAt(moment, year);
            if (now != before) made.push_back({moment, now});
            before = now;
        }
    }
    return made;
}

}  // namespace pellucor::platform
