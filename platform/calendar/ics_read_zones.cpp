/*
 * Turns the wall-clock times of an iCalendar file into moments with its own date arithmetic and
 * with zones whose cost is bounded. A property's value goes through IcsReadZones::moment to named,
 * which picks a platform zone, or walks the file's VTIMEZONE once with fileZone, and the clock it
 * gets does the conversion. Before fileZone lets libical walk a rule, the rule helpers rewrite it
 * to a cheaper equal, then refuse it, skip it or let it through. Zones are made when first asked
 * for and draw on one shared step budget, so the order in which TZIDs are met can decide which of
 * them are still expanded.
 */
#include "platform/calendar/ics_read_zones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <time.h>

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include "platform/calendar/ics_rule_cost.h"
#include "platform/foundation/time_zone_factory.h"

namespace pellucor::platform {

namespace {

// Every zone a read uses is made here: the platform's zone of an IANA name
// ("" for the machine's); none for a name the platform does not know.
std::unique_ptr<icu::TimeZone> platformZone(const std::string& name) {
    return TimeZoneFactory::zone(name.empty() ? TimeZoneFactory::hostZoneName() : name);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long year, long long month, long long day) {
    // Years are counted from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    year -= month <= 2;
    // Integer division rounds toward zero, so a negative year is first lowered by 399 to land in
    // the 400-year era below it.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April,
    // 61 for May.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01. For
    // 2000-03-01 the era is 5 and the day of the era 0, which gives 730485 - 719468 = 11017.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// Wall-clock fields as seconds counted as if they were UTC: the arithmetic
// of the zones' offsets, with no zone of libical's involved.
long long icsWallSeconds(const icaltimetype& time) {
    // A date without a time counts as its midnight, whatever its hour fields hold.
    const long long seconds = time.is_date ? 0 : time.hour * 3600LL + time.minute * 60LL + time.second;
    return daysFromCivil(time.year, time.month, time.day) * 86400 + seconds;
}

// Rounds down for times before 1970 as well: -1 gives (-1 - 86399) / 86400 = -1, the last day of
// 1969, where plain division would give day 0.
long long icsWallDay(long long seconds) { return (seconds >= 0 ? seconds : seconds - 86399) / 86400; }

// The inverse of icsWallSeconds. The result carries no zone, so a caller has to remember which
// offset the fields were counted in.
icaltimetype icsWallFields(long long seconds, bool isDate) {
    const long long days = icsWallDay(seconds);
    // As the day was rounded down, this is between 0 and 86,399 even for negative seconds: -1
    // becomes 23:59:59 of 1969-12-31.
    const long long rest = seconds - days * 86400;
    const long long shifted = days + 719468;
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long dayOfEra = shifted - era * 146097;
    // The divisions take the leap days out before dividing by 365. Day 1460 of an era is the 29
    // February that ends its fourth year: (1460 - 1) / 365 = 3 keeps it there, where 1460 / 365
    // would already start the next year.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula of daysFromCivil: day 31 of the March year gives 157 / 153 = 1,
    // April, and then 31 - 31 + 1 = 1 for the day.
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    icaltimetype out = icaltime_null_time();
    out.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February were counted with the year before, so they get their calendar year back
    // here.
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2));
    out.is_date = isDate;
    if (!isDate) {
        out.hour = static_cast<int>(rest / 3600);
        out.minute = static_cast<int>(rest / 60 % 60);
        out.second = static_cast<int>(rest % 60);
    }
    return out;
}

bool icsIsReadableTime(const icaltimetype& time) {
    // The day is held against 31 whatever the month; daysFromCivil counts a day past the month's
    // end on into the next month. The null time libical returns at the end of a rule fails here
    // too, which is how fileZone's walk stops.
    return !icaltime_is_null_time(time) && time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= 31;
}

namespace {

// libical ends each list with this marker, so a marker in the first place means that the rule does
// not have the list.
bool recurrenceListed(const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// Some month of the rule has one of its month days (29 February counts).
bool monthDaysFit(const icalrecurrencetype& rule) {
    constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<int> months;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        months.push_back(icalrecurrencetype_month_month(rule.by_month[i]));
    // Without BYMONTH the rule runs in all twelve months.
    if (months.empty())
        for (int month = 1; month <= 12; ++month)
            months.push_back(month);
    // A negative month day counts from the month's end and needs as long a month as the positive
    // one, hence the absolute value: both 31 and -31 fail for April alone, whose longest is 30.
    for (int month : months)
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (month >= 1 && month <= 12 && std::abs(rule.by_month_day[i]) >= 1 &&
                std::abs(rule.by_month_day[i]) <= longest[month - 1])
                return true;
    return false;
}

}  // namespace

namespace {

size_t listedCount(const short* values, size_t size) {
    size_t count = 0;
    // The size is checked first, since a completely filled list may have no marker.
    while (count < size && values[count] != ICAL_RECURRENCE_ARRAY_MAX)
        ++count;
    return count;
}

// The instances the rule's lists make of one period: the product of their
// lengths.
size_t instancesPerPeriod(const icalrecurrencetype& rule) {
    // BYSETPOS is left out because it only picks from the instances the other lists make.
    const std::pair<const short*, size_t> lists[] = {
        {rule.by_second, ICAL_BY_SECOND_SIZE},      {rule.by_minute, ICAL_BY_MINUTE_SIZE},
        {rule.by_hour, ICAL_BY_HOUR_SIZE},          {rule.by_day, ICAL_BY_DAY_SIZE},
        {rule.by_month_day, ICAL_BY_MONTHDAY_SIZE}, {rule.by_year_day, ICAL_BY_YEARDAY_SIZE},
        {rule.by_week_no, ICAL_BY_WEEKNO_SIZE},     {rule.by_month, ICAL_BY_MONTH_SIZE},
    };
    size_t product = 1;
    for (const auto& [values, size] : lists) {
        const size_t count = listedCount(values, size);
        // An absent list or one of a single value leaves the product as it is. The cap after each
        // factor keeps the product from overflowing and still leaves it above the limit: 12
        // months, 7 weekdays, 24 hours and 60 minutes would be 120,960 uncapped.
        if (count > 1) product = std::min<size_t>(product * count, IcsLimits::maxZoneSteps + 1);
    }
    return product;
}

}  // namespace

size_t icsInstancesPerPeriod(const icalrecurrencetype& rule) { return instancesPerPeriod(rule); }

IcsRuleWalk icsRuleWalk(const icalrecurrencetype& rule) {
    const bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                          rule.freq == ICAL_HOURLY_RECURRENCE;
    const bool dayFilters = recurrenceListed(rule.by_month) || recurrenceListed(rule.by_week_no) ||
                            recurrenceListed(rule.by_year_day) || recurrenceListed(rule.by_month_day) ||
                            recurrenceListed(rule.by_day) || recurrenceListed(rule.by_set_pos);
    // Refusal comes before the month day check, so an hourly rule of 31 April is refused and not
    // reported as never repeating. The difference matters to fileZone, which gives up the whole
    // zone on a refused rule but only passes over one that never repeats.
    if (subDaily && dayFilters) return IcsRuleWalk::refused;
    if (instancesPerPeriod(rule) > IcsLimits::maxZoneSteps) return IcsRuleWalk::refused;
    // Every day a rule gives has one of its month days, whatever its other
    // filters, in one of its months.
    if (recurrenceListed(rule.by_month_day) && !monthDaysFit(rule)) return IcsRuleWalk::never;
    return IcsRuleWalk::walk;
}

icalrecurrencetype icsRuleAsWalked(icalrecurrencetype rule) {
    // The change of frequency holds only for a rule of every day: every second day is no monthly
    // pattern, and BYSETPOS would pick from a month's days in place of one day's.
    if (rule.freq != ICAL_DAILY_RECURRENCE || rule.interval > 1 || recurrenceListed(rule.by_set_pos) ||
        recurrenceListed(rule.by_year_day) || recurrenceListed(rule.by_week_no))
        return rule;
    const bool someMonthDays = recurrenceListed(rule.by_month_day);
    // Every Sunday in March (DAILY, BYMONTH=3, BYDAY=SU) is rewritten; every Sunday alone stays
    // daily, as its next day is at most a week away.
    const bool someWeekdaysOfSomeMonths = recurrenceListed(rule.by_month) && recurrenceListed(rule.by_day);
    if (!someMonthDays && !someWeekdaysOfSomeMonths) return rule;
    // A weekday with a place (2MO) means another day in a monthly rule.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return rule;
    // The same days come in the same order, so COUNT and UNTIL still end the rule at the same
    // instance.
    rule.freq = ICAL_MONTHLY_RECURRENCE;
    return rule;
}

bool icsRuleTakesEveryDay(const icalrecurrencetype& rule) {
    // These filters are not examined further; a rule that has one is answered false even if its
    // values happen to cover every day.
    if (recurrenceListed(rule.by_year_day) || recurrenceListed(rule.by_week_no) || recurrenceListed(rule.by_set_pos))
        return false;
    // True when the list is absent or holds each value from `from` to `to`. Values outside that
    // range are passed over, so the converters below return 0 for entries that must not count.
    auto lists = [](const short* values, size_t size, int from, int to, auto valueOf) {
        if (!recurrenceListed(values)) return true;
        std::vector<bool> seen(static_cast<size_t>(to - from + 1), false);
        for (size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int value = valueOf(values[i]);
            if (value >= from && value <= to) seen[static_cast<size_t>(value - from)] = true;
        }
        return std::find(seen.begin(), seen.end(), false) == seen.end();
    };
    // Weekdays with a place in their period (1MO) are some days only.
    auto weekday = [](short day) {
        return icalrecurrencetype_day_position(day) == 0 ? static_cast<int>(icalrecurrencetype_day_day_of_week(day))
                                                         : 0;
    };
    auto month = [](short value) {
        return icalrecurrencetype_month_is_leap(value) ? 0 : icalrecurrencetype_month_month(value);
    };
    // Month days counted from the end are negative and fall outside 1 to 31, so they do not help
    // to fill the list.
    auto monthDay = [](short value) { return static_cast<int>(value); };
    // The filters narrow one another, so all three have to let every day through.
    return lists(rule.by_month, ICAL_BY_MONTH_SIZE, 1, 12, month) &&
           lists(rule.by_day, ICAL_BY_DAY_SIZE, 1, 7, weekday) &&
           lists(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, 1, 31, monthDay);
}

long long icsRulePeriod(const icalrecurrencetype& rule) {
    // A list counts when it holds at least half of its unit's values.
    if (rule.freq == ICAL_SECONDLY_RECURRENCE || listedCount(rule.by_second, ICAL_BY_SECOND_SIZE) >= 30) return 1;
    // The checks run from the finest unit up, so an hourly rule with 30 minutes listed gives 60
    // and not 3600.
    if (rule.freq == ICAL_MINUTELY_RECURRENCE || listedCount(rule.by_minute, ICAL_BY_MINUTE_SIZE) >= 30) return 60;
    if (rule.freq == ICAL_HOURLY_RECURRENCE || listedCount(rule.by_hour, ICAL_BY_HOUR_SIZE) >= 12) return 3600;
    return 0;
}

long long icsRuleWalkShift(const icalrecurrencetype& rule, long long first) {
    constexpr long long day = 86400;
    // 1583-01-01, and libical's last year walked (the reform's 1000th).
    constexpr long long gregorianFrom = -12212553600;
    constexpr long long walkedUntil = 19344441600;  // 2583-01-01
    if (first >= gregorianFrom) return 0;
    // An interval of at least 1 keeps the step above zero, which the division below needs.
    const long long interval = std::max<long long>(1, rule.interval);
    long long step = 0;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            // The least common multiple is the shortest span of both whole intervals and whole
            // days, so the time of day and the rule's phase survive the shift. For every 5 hours
            // that is lcm(18000, 86400) = 432,000 seconds, or 5 days.
            step = std::lcm(interval, day);
            break;
        case ICAL_MINUTELY_RECURRENCE:
            step = std::lcm(interval * 60, day);
            break;
        case ICAL_HOURLY_RECURRENCE:
            step = std::lcm(interval * 3600, day);
            break;
        case ICAL_DAILY_RECURRENCE:
            step = interval * day;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            step = interval * 7 * day;
            break;
        default: {
            // 400 years are 4,800 months and 146,097 days.
            const long long months = rule.freq == ICAL_MONTHLY_RECURRENCE ? 4800 : 400;
            // The number of 400-year cycles after which the interval fits evenly: every 5 years
            // needs one, as 5 divides 400, while every 3 years needs three, 1,200 years.
            step = interval / std::gcd(interval, months) * 146097 * day;
            break;
        }
    }
    // Rounds up to the fewest whole steps that reach 1583: a yearly rule from the year 1000 moves
    // by two cycles and starts in 1800.
    const long long shift = (gregorianFrom - first + step - 1) / step * step;
    return first + shift < walkedUntil ? shift : 0;
}

namespace {

class ThreadTimeClock final : public Clock {
  public:
    Date now() const override { return Clock::real().now(); }
    // Time the thread spends waiting does not count. Each thread has its own reading, so a
    // deadline is only comparable on the thread it was computed on.
    double uptime() const override {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

}  // namespace

const Clock& icsThreadTimeClock() {
    // One object serves all threads, since it holds no state and each call reads the time of its
    // caller.
    static const ThreadTimeClock clock;
    return clock;
}

namespace {

// A zone of the platform's. Its rules are read once per process (the
// factory keeps them); wall times are read as a calendar reads them, a
// skipped one with the offset before the change, a repeated one with the
// offset after it.
class PlatformWallClock final : public IcsWallClock {
  public:
    // basic_ points into the zone that zone_ owns and is set from it, so zone_ has to stay
    // declared first. It is null for a zone that is not a BasicTimeZone.
    explicit PlatformWallClock(std::unique_ptr<icu::TimeZone> zone)
        : zone_(std::move(zone)), basic_(dynamic_cast<const icu::BasicTimeZone*>(zone_.get())) {}

    long long moment(long long wall) const override {
        int32_t raw = 0, daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        // ICU counts in milliseconds, both for times and for offsets.
        const UDate local = static_cast<UDate>(wall) * 1000.0;
        // Only BasicTimeZone lets the caller choose how skipped and repeated times read. In New
        // York a skipped 02:30 takes the -5 hours before the change and becomes 07:30 UTC, which
        // shows as 03:30.
        if (basic_)
            basic_->getOffsetFromLocal(local, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, raw, daylight, status);
        else
            zone_->getOffset(local, true, raw, daylight, status);
        // If ICU fails, the time is read as UTC.
        if (U_FAILURE(status)) return wall;
        return wall - (raw + daylight) / 1000;
    }
    long long wall(long long moment) const override {
        int32_t raw = 0, daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone_->getOffset(static_cast<UDate>(moment) * 1000.0, false, raw, daylight, status);
        if (U_FAILURE(status)) return moment;
        return moment + (raw + daylight) / 1000;
    }

  private:
    std::unique_ptr<icu::TimeZone> zone_;
    const icu::BasicTimeZone* basic_;
};

class UtcWallClock final : public IcsWallClock {
  public:
    long long moment(long long wall) const override { return wall; }
    long long wall(long long moment) const override { return moment; }
};

// A zone of the file's own, as its rules give it over the span of a read:
// the offset before the first change and each change after it.
class FileWallClock final : public IcsWallClock {
  public:
    // The changes must be sorted by moment, as offsetAt searches them by halves.
    FileWallClock(int baseOffset, std::vector<std::pair<long long, int>> changes)
        : base_(baseOffset), changes_(std::move(changes)) {}

    long long moment(long long wall) const override {
        // The offset depends on the moment being sought, so it is approached in two looks. Take a
        // change from -5 to -4 hours at 07:00 UTC and a wall time of 03:30: the first look gives
        // -5, the second, at 08:30 UTC, gives -4, and 07:30 UTC confirms it.
        const int guess = offsetAt(wall - offsetAt(wall));
        if (offsetAt(wall - guess) == guess) return wall - guess;
        const int other = offsetAt(wall - guess);
        if (offsetAt(wall - other) == other) return wall - other;
        // A wall time the change skips reads with the offset before it.
        return wall - std::min(guess, other);
    }
    long long wall(long long moment) const override { return moment + offsetAt(moment); }

  private:
    int offsetAt(long long moment) const {
        // Finds the first change after the moment, so a change applies from its own second on, and
        // a moment before the first has the base offset.
        auto after = std::upper_bound(changes_.begin(), changes_.end(), moment,
                                      [](long long at, const auto& change) { return at < change.first; });
        return after == changes_.begin() ? base_ : std::prev(after)->second;
    }

    int base_;
    std::vector<std::pair<long long, int>> changes_;
};

// How far before a span a rule without a count starts again, so that the
// onset in force at the span's start is among those walked.
long long ruleLookback(const icalrecurrencetype& rule) {
    constexpr long long year = 366 * 86400LL;
    long long period = year;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            period = 1;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            period = 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            period = 3600;
            break;
        case ICAL_DAILY_RECURRENCE:
            period = 86400;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            period = 7 * 86400;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            period = 31 * 86400;
            break;
        default:
            break;
    }
    const long long step = std::max<long long>(1, rule.interval) * period;
    // Eight years span the longest gap between leap days, such as 1896 to 1904, so a yearly 29
    // February is still met. Short steps go back 400 of them, 400 days for a daily rule; a rule of
    // every 10 years goes back two steps, 20 years.
    return std::max(2 * step, std::min(8 * year, 400 * step));
}

// The onsets of a VTIMEZONE's observances over [from, to], and the one in
// force at `from`; none when the steps ran out, the zone's own or the read's.
std::optional<FileWallClock> fileZone(icalcomponent* zone, long long from, long long to, IcsReadBudget& budget) {
    // This zone's own count, kept beside the shared budget so that one zone cannot spend more than
    // its limit.
    size_t zoneSteps = 0;
    struct Onset {
        long long at;
        int offsetFrom;
        int offsetTo;
    };
    std::optional<Onset> inForce;
    std::vector<Onset> onsets;
    for (const icalcomponent_kind kind : {ICAL_XSTANDARD_COMPONENT, ICAL_XDAYLIGHT_COMPONENT})
        for (icalcomponent* part = icalcomponent_get_first_component(zone, kind); part;
             part = icalcomponent_get_next_component(zone, kind)) {
            icalproperty* toProperty = icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY);
            icalproperty* startProperty = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
            // An observance without an offset or a start gives no onset; the zone's other
            // observances still count.
            if (!toProperty || !startProperty) continue;
            const int offsetTo = icalproperty_get_tzoffsetto(toProperty);
            icalproperty* fromProperty = icalcomponent_get_first_property(part, ICAL_TZOFFSETFROM_PROPERTY);
            const int offsetFrom = fromProperty ? icalproperty_get_tzoffsetfrom(fromProperty) : offsetTo;
            if (std::abs(offsetTo) > 86400 || std::abs(offsetFrom) > 86400) continue;
            // Onsets up to `from` compete for the latest, those inside the span are kept, and
            // later ones are dropped.
            auto consider = [&](long long at) {
                if (at <= from) {
                    if (!inForce || at > inForce->at) inForce = Onset{at, offsetFrom, offsetTo};
                } else if (at <= to) {
                    onsets.push_back({at, offsetFrom, offsetTo});
                }
            };
            icaltimetype start = icalproperty_get_dtstart(startProperty);
            if (!icsIsReadableTime(start)) continue;
            start.zone = nullptr;
            // An onset is written in the wall time in force before it, so the old offset is taken
            // off: 02:00 with -5 hours is 07:00 UTC. DTSTART is an onset even without a rule; if
            // the walk below yields it again, the duplicate changes nothing.
            consider(icsWallSeconds(start) - offsetFrom);
            for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY)) {
                const icaltimetype date = icalproperty_get_rdate(p).time;
                if (icsIsReadableTime(date)) consider(icsWallSeconds(date) - (icaltime_is_utc(date) ? 0 : offsetFrom));
            }
            for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icsRuleAsWalked(icalproperty_get_rrule(p));
                const IcsRuleWalk walk = icsRuleWalk(rule);
                // An offset that changes every hour or more often has more
                // onsets over the span than one zone's steps.
                if (walk == IcsRuleWalk::refused || icsRulePeriod(rule) > 0) return std::nullopt;
                if (walk == IcsRuleWalk::never) continue;
                if (icsIsReadableTime(rule.until)) {
                    // The iterator compares UNTIL with wall times, so one given in UTC is moved to
                    // the wall first: 07:00 UTC at -5 hours becomes 02:00, and an onset at 02:00
                    // that day is still included.
                    const long long until = icsWallSeconds(rule.until) + (icaltime_is_utc(rule.until) ? offsetFrom : 0);
                    rule.until = icsWallFields(until, rule.until.is_date);
                }
                // Steps are counted as the events' rules count them.
                const IcsRuleCost cost(rule);
                auto spend = [&](size_t steps) {
                    zoneSteps += steps;
                    return zoneSteps <= IcsLimits::maxZoneSteps && budget.charge(steps);
                };
                // Paid before the iterator is made, so a rule the budget cannot carry is not
                // started.
                if (!spend(cost.start())) return std::nullopt;
                icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
                if (!iterator) continue;
                long long position = icsWallSeconds(start);
                const long long restart = from - ruleLookback(rule);
                // A rule with COUNT has to be walked from its start, or the instances passed over
                // would not be counted. Others skip ahead: a yearly rule from 1970 read from 2024
                // starts again about 2016. If libical declines the new start, the walk keeps its
                // position at DTSTART.
                if (rule.count == 0 && restart > icsWallSeconds(start) - offsetFrom &&
                    icalrecur_iterator_set_start(iterator, icsWallFields(restart + offsetFrom, start.is_date)))
                    position = restart + offsetFrom;
                bool ranOut = false;
                for (;;) {
                    if (++zoneSteps > IcsLimits::maxZoneSteps || !budget.take()) {
                        ranOut = true;
                        break;
                    }
                    const icaltimetype next = icalrecur_iterator_next(iterator);
                    if (!icsIsReadableTime(next)) break;
                    const long long wall = icsWallSeconds(next);
                    // One step was already taken at the head of the loop, so only the rest of the
                    // cost is charged here.
                    if (!spend(cost.next(position, wall) - 1)) {
                        ranOut = true;
                        break;
                    }
                    position = wall;
                    const long long at = wall - offsetFrom;
                    // Instances come in order, so the first one past the span ends the walk.
                    if (at > to) break;
                    consider(at);
                }
                // Each way out of the loop passes here, which is why running out sets a flag
                // instead of returning at once and leaking the iterator.
                icalrecur_iterator_free(iterator);
                // Half a walk would leave later changes out and give wrong offsets, so the zone is
                // given up as a whole.
                if (ranOut) return std::nullopt;
            }
        }
    // Standard and daylight onsets were gathered one kind after the other, and FileWallClock needs
    // them in order of time.
    std::sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.at < b.at; });
    // With no onset at or before `from`, the span begins with the offset the first change leaves;
    // with no onsets at all the zone reads as UTC.
    const int base = inForce ? inForce->offsetTo : onsets.empty() ? 0 : onsets.front().offsetFrom;
    std::vector<std::pair<long long, int>> changes;
    for (const auto& onset : onsets)
        changes.emplace_back(onset.at, onset.offsetTo);
    return FileWallClock(base, std::move(changes));
}

}  // namespace

IcsReadZones::IcsReadZones(icalcomponent* root, const std::string& readingZone, long long from, long long to,
                           IcsReadBudget& budget)
    : from_(from), to_(to), budget_(budget), utc_(std::make_unique<UtcWallClock>()) {
    auto zone = platformZone(readingZone);
    // A reading zone the platform does not know falls back to GMT, so that floating times still
    // have a clock.
    if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
    floating_ = std::make_unique<PlatformWallClock>(std::move(zone));
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        const char* text = id ? icalproperty_get_tzid(id) : nullptr;
        // The first VTIMEZONE of a TZID wins, as emplace leaves an existing entry alone. Only
        // pointers into the file's tree are kept, so `root` has to outlive this object.
        if (text) fileZones_.emplace(text, c);
    }
}

IcsReadZones::~IcsReadZones() = default;

const IcsWallClock* IcsReadZones::named(const std::string& tzid) {
    // A null clock is remembered too, so a refused zone is neither walked nor listed in refused_
    // again.
    if (auto found = resolved_.find(tzid); found != resolved_.end()) return found->second;
    const IcsWallClock* clock = floating();
    if (auto zone = platformZone(tzid)) {
        auto platform = std::make_unique<PlatformWallClock>(std::move(zone));
        // The raw pointer stays good while owned_ grows, because the vector moves the unique_ptrs
        // and not the clocks.
        clock = platform.get();
        owned_.push_back(std::move(platform));
    } else if (auto own = fileZones_.find(tzid); own != fileZones_.end()) {
        // Only the file's own zones cost the read their rules' steps.
        if (ownZones_ >= IcsLimits::maxZones) {
            clock = nullptr;
            refused_.emplace_back(tzid, StoreLeftOutSeries::Reason::tooManyZones);
        } else if (++ownZones_; auto expanded = fileZone(own->second, from_, to_, budget_)) {
            auto file = std::make_unique<FileWallClock>(std::move(*expanded));
            clock = file.get();
            owned_.push_back(std::move(file));
        } else {
            // A zone that ran out of steps has still used up one of the places maxZones allows, as
            // the count rises before the walk.
            clock = nullptr;
            refused_.emplace_back(tzid, StoreLeftOutSeries::Reason::zoneRules);
        }
    }
    resolved_.emplace(tzid, clock);
    return clock;
}

std::optional<long long> IcsReadZones::moment(icalproperty* property, const icaltimetype& time,
                                              const IcsWallClock* otherwise) {
    if (!icsIsReadableTime(time)) return std::nullopt;
    // A value in UTC is already a moment, and a TZID beside it is ignored.
    if (icaltime_is_utc(time)) return icsWallSeconds(time);
    const IcsWallClock* clock = otherwise;
    // A TZID replaces `otherwise` even when its zone was refused: the null clock then gives no
    // moment, not one read in the wrong zone.
    if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        if (const char* tzid = icalparameter_get_tzid(parameter)) clock = named(tzid);
    if (!clock) return std::nullopt;
    return clock->moment(icsWallSeconds(time));
}

}  // namespace pellucor::platform
