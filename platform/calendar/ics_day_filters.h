#pragma once

// The day filters of a daily rule (BYMONTH, BYMONTHDAY, BYDAY; BYYEARDAY,
// not a daily rule's, passes no day, as libical reads it) as a read applies
// them itself. libical looks at every day for the next
// that passes them within one step of its iterator, however many days that
// is (a 29 February on a Monday comes once in 28 years; with an INTERVAL of
// 2, maybe never before the year 2582), so what a step costs would not be
// known. Walked without them, libical gives each day in a step of its own,
// and the read counts every day it passes. Internal to the calendar files'
// reading.

#include <libical/ical.h>

#include <optional>
#include <vector>

namespace pellucor::platform {

class IcsDayFilters {
  public:
    // The filters of a daily rule, taken out of it, when the read can
    // apply them all; none (the rule as it was) otherwise: a rule of
    // another frequency, of none of them, or of a weekday with a place
    // (2MO) or a week number, which a daily rule does not take.
    static std::optional<IcsDayFilters> takenFrom(icalrecurrencetype& rule);
    // Whether the day (since 1970-01-01) passes every filter.
    bool passes(long long day) const;

  private:
    // A daily rule of year days, which libical gives no day of.
    bool none_ = false;
    std::vector<int> months_;
    std::vector<int> monthDays_;
    // libical's weekdays: 1 Sunday to 7 Saturday.
    std::vector<int> weekdays_;
};

}  // namespace pellucor::platform
