#pragma once

// What one walk of a repeating rule costs libical, in a read's steps: its
// start, each start it gives, and each period of the rule it enters on the
// way, which costs as many steps as the instances the rule's lists make of
// it (a year of every hour of every day costs a thousand, a rule of every
// second of some minutes one for each second between). A step is then some
// microseconds of work whatever the rule, so a count of steps bounds a
// read's time on any machine. Internal to the calendar files' reading.

#include <libical/ical.h>

#include <cstddef>

namespace pellucor::platform {

class IcsRuleCost {
  public:
    // The rule as libical walks it.
    explicit IcsRuleCost(const icalrecurrencetype& rule);
    // Steps of making its iterator and its first period.
    size_t start() const { return startSteps + periodSteps_; }
    // Steps of a start it gives at the wall time `to`, its walk having stood
    // at `from`.
    size_t next(long long from, long long to) const;

  private:
    static constexpr size_t startSteps = 8;

    icalrecurrencetype_frequency frequency_;
    long long interval_;
    size_t periodSteps_;
};

}  // namespace pellucor::platform
