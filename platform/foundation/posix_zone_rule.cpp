#include "platform/foundation/posix_zone_rule.h"

#include <cctz/civil_time.h>

#include <algorithm>
#include <cctype>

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

    std::optional<int> number(int most) {
        int value = 0, digits = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = value * 10 + (text_[at_++] - '0');
            if (++digits > 3 || value > most) return std::nullopt;
        }
        return digits ? std::optional<int>(value) : std::nullopt;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours at most `mostHours`.
    std::optional<std::int32_t> duration(int mostHours) {
        const bool negative = take('-');
        if (!negative) take('+');
        const auto hours = number(mostHours);
        if (!hours) return std::nullopt;
        std::int32_t seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto rest = number(59);
                if (!rest) return std::nullopt;
                seconds += *rest;
            }
        }
        return negative ? -seconds : seconds;
    }

    std::optional<PosixZoneRule::Change> change() {
        using Kind = PosixZoneRule::Change::Kind;
        PosixZoneRule::Change made;
        if (take('M')) {
            made.kind = Kind::monthWeekday;
            const auto month = number(12);
            if (!month || *month < 1 || !take('.')) return std::nullopt;
            const auto week = number(5);
            if (!week || *week < 1 || !take('.')) return std::nullopt;
            const auto weekday = number(6);
            if (!weekday) return std::nullopt;
            made.month = *month, made.week = *week, made.weekday = *weekday;
        } else if (take('J')) {
            made.kind = Kind::julianNoLeap;
            const auto day = number(365);
            if (!day || *day < 1) return std::nullopt;
            made.day = *day;
        } else {
            made.kind = Kind::dayOfYear;
            const auto day = number(365);
            if (!day) return std::nullopt;
            made.day = *day;
        }
        if (take('/')) {
            const auto time = duration(167);
            if (!time) return std::nullopt;
            made.time = *time;
        }
        return made;
    }

  private:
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
    RuleText rule(text);
    PosixZoneRule made;
    if (!rule.name()) return std::nullopt;
    const auto standard = rule.duration(24);
    if (!standard) return std::nullopt;
    made.standardOffset = -*standard;
    if (rule.done()) return made;
    if (!rule.name()) return std::nullopt;
    Daylight daylight;
    daylight.offset = made.standardOffset + 3600;
    if (rule.peekDigitOrSign()) {
        const auto offset = rule.duration(24);
        if (!offset) return std::nullopt;
        daylight.offset = -*offset;
    }
    if (rule.done()) {
        daylight.start = {Change::Kind::monthWeekday, 3, 2, 0};
        daylight.end = {Change::Kind::monthWeekday, 11, 1, 0};
    } else {
        if (!rule.take(',')) return std::nullopt;
        const auto start = rule.change();
        if (!start || !rule.take(',')) return std::nullopt;
        const auto end = rule.change();
        if (!end || !rule.done()) return std::nullopt;
        daylight.start = *start;
        daylight.end = *end;
    }
    made.daylight = daylight;
    return made;
}

bool PosixZoneRule::daylightAtStartOf(int fromYear) const {
    if (!daylight) return false;
    // The year's first moment is daylight time when the year's last change
    // before it, the end or the start, was the start.
    const auto previous = shifts(fromYear - 1, fromYear - 1);
    const std::int64_t newYear = (cctz::civil_day(fromYear, 1, 1) - cctz::civil_day(1970, 1, 1)) * 86400;
    bool inDaylight = previous.empty() ? false : !previous.back().toDaylight;
    for (const Shift& shift : previous)
        if (shift.at <= newYear) inDaylight = shift.toDaylight;
    return inDaylight;
}

std::vector<PosixZoneRule::Shift> PosixZoneRule::shifts(int fromYear, int toYear) const {
    std::vector<Shift> made;
    if (!daylight) return made;
    for (int year = fromYear; year <= toYear; ++year) {
        // The start is read in standard time, the end in daylight time.
        made.push_back({changeDay(daylight->start, year) * 86400 + daylight->start.time - standardOffset, true});
        made.push_back({changeDay(daylight->end, year) * 86400 + daylight->end.time - daylight->offset, false});
    }
    std::stable_sort(made.begin(), made.end(), [](const Shift& a, const Shift& b) { return a.at < b.at; });
    return made;
}

}  // namespace pellucor::platform
