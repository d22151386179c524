/*
 * Prices a libical recurrence walk in steps, so that a reader can stop on a count instead of on
 * elapsed time. The constructor settles what one period of the rule costs; next() then counts the
 * periods between two wall times and multiplies. Neither keeps any state of the walk itself, so
 * the caller passes both ends of each move.
 */
#include "platform/calendar/ics_rule_cost.h"

#include <algorithm>

#include "platform/calendar/ics_calendar.h"
#include "platform/calendar/ics_read_zones.h"

namespace pellucor::platform {

IcsRuleCost::IcsRuleCost(const icalrecurrencetype& rule)
    : frequency_(rule.freq), interval_(std::max<long long>(1, rule.interval)) {
    // libical makes a period's instances of a daily or rarer rule from its
    // lists each time it enters one; a finer rule's lists only filter.
    const bool expands = rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE ||
                         rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
    // Half the instances a period makes, never under 1: a period of 24 instances costs 12 steps,
    // one of a single instance 1.
    periodSteps_ = expands ? std::max<size_t>(1, icsInstancesPerPeriod(rule) / 2) : 1;
}

size_t IcsRuleCost::next(long long from, long long to) const {
    const long long seconds = std::max(0LL, to - from);
    const long long days = icsWallDay(to) - icsWallDay(from);
    long long periods = 0;
    switch (frequency_) {
        case ICAL_SECONDLY_RECURRENCE:
            periods = seconds;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            periods = seconds / 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            periods = seconds / 3600;
            break;
        case ICAL_DAILY_RECURRENCE:
            periods = days;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            periods = days / 7;
            break;
        case ICAL_MONTHLY_RECURRENCE: {
            const icaltimetype a = icsWallFields(from, true), b = icsWallFields(to, true);
            periods = (b.year - a.year) * 12LL + (b.month - a.month);
            break;
        }
        case ICAL_YEARLY_RECURRENCE:
            periods = icsWallFields(to, true).year - icsWallFields(from, true).year;
            break;
        default:
            break;
    }
    // Periods that INTERVAL skips are not entered: ten days at INTERVAL=3 give 10 / 3 = 3. The
    // clamp turns a move back in time into 0 and bounds the count before it is multiplied.
    const long long entered = std::clamp<long long>(periods / interval_, 0, IcsLimits::maxSteps);
    return std::max<size_t>(1, static_cast<size_t>(entered) * periodSteps_);
}

}  // namespace pellucor::platform
