#pragma once

// The time zones of one read of an iCalendar file, and the wall-clock
// arithmetic the read does in place of libical's zones, which expand a
// sender's rules without bound. A TZID the platform knows names the
// platform's zone, whatever rules the file gives it; another names the
// file's own VTIMEZONE, its observances walked only over the read's span
// and under the read's step budget. Internal to the calendar files' reading.

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar/ics_calendar.h"
#include "platform/foundation/clock.h"

namespace pellucor::platform {

// Wall-clock fields as seconds counted as if they were UTC, and back.
long long icsWallSeconds(const icaltimetype& time);
// The day (since 1970-01-01) of such seconds.
long long icsWallDay(long long seconds);
icaltimetype icsWallFields(long long seconds, bool isDate);
// A time in the years 1 to 9999 with a month and day that read.
bool icsIsReadableTime(const icaltimetype& time);

// Whether libical can walk a rule in bounded time. Its iterator looks at
// every second, minute or hour of a rule of that frequency for one that
// passes the rule's day filters (BYMONTH, BYMONTHDAY, BYDAY, …), and at every
// day for a filter no day passes, all within one step: a sub-daily rule with
// day filters is refused, and one whose month days no month of its has
// (31 April) never repeats, whatever its other filters. A rule whose lists make one period more instances than a zone's
// steps (a yearly rule of every month, weekday, hour and minute) is the
// sub-daily rule it is, with day filters: refused too. libical expands a
// period's instances at each step, so such a rule costs the read
// milliseconds a step.
enum class IcsRuleWalk { walk, never, refused };
IcsRuleWalk icsRuleWalk(const icalrecurrencetype& rule);
// The rule as a read walks it: a daily rule of some month days, or of some
// weekdays of some months, is the monthly rule of the same days, which
// libical walks a month a step where it looks at each day for the next (a
// 29 February on a Monday comes once in 28 years).
icalrecurrencetype icsRuleAsWalked(icalrecurrencetype rule);
// The instances a rule's lists make of one of its periods: the product of
// their lengths, past IcsLimits::maxZoneSteps counted as one more.
size_t icsInstancesPerPeriod(const icalrecurrencetype& rule);
// Whether a rule's day filters pass every day (a yearly rule of every month
// and weekday), or it has none.
bool icsRuleTakesEveryDay(const icalrecurrencetype& rule);
// Seconds between a rule's repeats at its finest (a BYSECOND of most
// seconds makes a yearly rule repeat every second): 1, 60 or 3600; 0 for a
// rule that repeats daily or less often, or a few times a day.
long long icsRulePeriod(const icalrecurrencetype& rule);
// Seconds to move a walk of the rule that starts at `first` (wall seconds)
// by, so that it walks none of the days before 1583: libical counts them
// in ICU's calendar, Julian before October 1582, where iCalendar's dates
// are proleptic Gregorian. Whole days of whole intervals of a rule of days
// or weeks, or of shorter steps; whole 400-year cycles (the same weekdays
// and leap years) of whole intervals of a monthly or yearly rule. 0 from
// 1583 on, or when no such shift keeps the walk in the years libical walks.
long long icsRuleWalkShift(const icalrecurrencetype& rule, long long first);

// The processor time of the calling thread, as a clock's uptime.
const Clock& icsThreadTimeClock();

// Steps a walk of repeating rules may spend (IcsRuleCost counts them), and
// the last guard of time past them, measured on a clock's uptime (every few
// steps: a step takes microseconds, a look at the clock one).
class IcsReadBudget {
  public:
    // Until the clock's uptime reaches `deadline`.
    IcsReadBudget(const Clock& clock, size_t steps, double deadline)
        : clock_(clock), steps_(steps), deadline_(deadline) {}
    // One step; false once the steps or the time are spent. The clock is
    // looked at before the first two steps and every eighth after, or
    // before each while they take long (a rule libical walks day by day to
    // its next start), so a walk runs past its deadline by one step at most.
    bool take() {
        if (steps_ == 0 || outOfTime_) return false;
        if (spent_ == nextLook_) {
            const double now = clock_.uptime();
            if (now >= deadline_) {
                outOfTime_ = true;
                return false;
            }
            const bool slow = spent_ > 0 && now - lastLook_ > slowStep * static_cast<double>(spent_ - lookedAt_);
            nextLook_ = spent_ + (spent_ == 0 || slow ? 1 : 8);
            lastLook_ = now;
            lookedAt_ = spent_;
        }
        --steps_;
        ++spent_;
        return true;
    }
    // Steps of work already done (the periods a rule's step passed), as
    // many as are left at most; false when they were more.
    bool charge(size_t steps) {
        const size_t taken = std::min(steps, steps_);
        steps_ -= taken;
        spent_ += taken;
        nextLook_ = std::max(nextLook_, spent_);
        return taken == steps;
    }
    size_t spent() const { return spent_; }
    size_t left() const { return steps_; }
    // Whether the time ran out before the steps did.
    bool outOfTime() const { return outOfTime_; }

  private:
    // Seconds of a step that takes long.
    static constexpr double slowStep = 0.00025;

    const Clock& clock_;
    size_t steps_;
    size_t spent_ = 0;
    double deadline_;
    bool outOfTime_ = false;
    size_t nextLook_ = 0;
    size_t lookedAt_ = 0;
    double lastLook_ = 0;
};

// Wall-clock times of one zone to moments (seconds since 1970) and back.
class IcsWallClock {
  public:
    virtual ~IcsWallClock() = default;
    virtual long long moment(long long wall) const = 0;
    virtual long long wall(long long moment) const = 0;
};

// The zones of one read: the reading's own for floating times, UTC, and
// one per TZID, made once.
class IcsReadZones {
  public:
    // Zones of the file's own are followed over [from, to], within the budget.
    IcsReadZones(icalcomponent* root, const std::string& readingZone, long long from, long long to,
                 IcsReadBudget& budget);
    ~IcsReadZones();
    IcsReadZones(const IcsReadZones&) = delete;
    IcsReadZones& operator=(const IcsReadZones&) = delete;

    // None when the reading's zone cannot be made.
    const IcsWallClock* floating() const { return floating_.get(); }
    const IcsWallClock* utc() const { return utc_.get(); }
    // The clock of a TZID: the platform's zone of that name, else the
    // file's zone of that name, else the floating one; none when the
    // file's rules ran out of steps or the read makes too many of the
    // file's zones.
    const IcsWallClock* named(const std::string& tzid);
    // The file's zones a read could not make, in the order met, and why.
    const std::vector<std::pair<std::string, StoreLeftOutSeries::Reason>>& refused() const { return refused_; }
    // The moment of a time property's value: UTC, in its TZID's zone, else
    // in `otherwise`; none when it does not read.
    std::optional<long long> moment(icalproperty* property, const icaltimetype& time, const IcsWallClock* otherwise);

  private:
    long long from_;
    long long to_;
    IcsReadBudget& budget_;
    size_t ownZones_ = 0;
    std::vector<std::pair<std::string, StoreLeftOutSeries::Reason>> refused_;
    std::unique_ptr<IcsWallClock> floating_;
    std::unique_ptr<IcsWallClock> utc_;
    std::map<std::string, icalcomponent*> fileZones_;
    std::map<std::string, const IcsWallClock*> resolved_;
    std::vector<std::unique_ptr<IcsWallClock>> owned_;
};

}  // namespace pellucor::platform
