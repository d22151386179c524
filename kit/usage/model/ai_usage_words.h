#pragma once

// The short English texts of usage figures and times: token counts,
// percentages, durations, reset phrases, ages and compact reset times. Dates
// and counts are formatted in the user's current locale, calendar and zone.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/usage/model/ai_usage_token_use.h"
#include "platform/foundation/date.h"

namespace pellucor::kit::AIUsageWords {

// "999", "1.23K", "4.5M": compact, one to three significant digits.
std::string tokens(std::int64_t count);
// Rounded half away from zero, then "%": 42.5 gives "43%".
std::string percent(double value);
// "0 min", "1 hr", "2 hr 10 min".
std::string duration(double seconds);
// "Resets 3:45 PM · in 2 hr 10 min", "Resets Tue 3:45 PM", "Resets Mar 5".
std::string resets(std::optional<platform::Date> resetsAt, platform::Date now, bool approximate);
// "Now", "5 min ago", "3 hr ago", "As of Mar 5".
std::string age(platform::Date date, platform::Date now);
// "Now", a clock time, a weekday or a day and month; "–" without a date.
std::string resetTime(std::optional<platform::Date> date, platform::Date now);

// "not read yet, the store is busy", "cannot be read, the store is not a file".
std::string unread(AIUsageUnread reason);

// The formats the texts use.
std::string clockTime(platform::Date date);
std::string shortWeekday(platform::Date date);
std::string fullWeekday(platform::Date date);
std::string dayAndMonth(platform::Date date);

}  // namespace pellucor::kit::AIUsageWords
