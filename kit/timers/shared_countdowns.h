#pragma once

// The shared "countdowns" document: countdowns to calendar days, at most
// fifty through upsert, and the calendar arithmetic that turns their day
// stamps into days to go, progress and display order in the caller's
// calendar. Read leniently: a countdown without a UUID id or a day that
// reads is dropped, a repeated id keeps its first countdown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/day_stamp.h"
#include "kit/shared/shared_json.h"
#include "kit/shared/vesk_widget_record.h"
#include "kit/timers/number_locale.h"
#include "platform/foundation/date.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

struct SharedCountdown {
    static constexpr std::size_t maxTitleLength = 80;
    static constexpr std::string_view defaultTitle = "Countdown";

    platform::UUID id;
    std::string title;
    std::string day;
    bool repeatsYearly = false;
    std::optional<std::string> from;
    std::optional<platform::UUID> ownerWidget;
    platform::Date created = platform::Date::distantPast();

    SharedCountdown() = default;
    SharedCountdown(platform::UUID id, std::string title, std::string day, bool repeatsYearly,
                    std::optional<std::string> from, std::optional<platform::UUID> ownerWidget, platform::Date created)
        : id(id),
          title(std::move(title)),
          day(std::move(day)),
          repeatsYearly(repeatsYearly),
          from(std::move(from)),
          ownerWidget(ownerWidget),
          created(created) {}

    // A new countdown made now, titled "Countdown" when the title is blank.
    static SharedCountdown create(std::string_view title, platform::Date day, platform::Date from, bool repeatsYearly,
                                  platform::Date now, const DayCalendar& calendar = DayCalendar::current());
    // Trimmed and cut to 80 characters; "Countdown" when nothing is left.
    static std::string normalizedTitle(std::string_view title);

    static std::optional<SharedCountdown> fromJson(const Json& json);
    Json toJson() const;

    std::optional<platform::Date> targetDate(platform::Date now, const DayCalendar& calendar) const;
    std::optional<std::int64_t> daysLeft(platform::Date now, const DayCalendar& calendar) const;
    std::optional<double> progress(platform::Date now, const DayCalendar& calendar) const;

    friend bool operator==(const SharedCountdown&, const SharedCountdown&) = default;
};

class CountdownCalendar {
  public:
    static std::int64_t daysBetween(platform::Date from, platform::Date to, const DayCalendar& calendar);
    // The next day from today on with `date`'s month and day; 29 February
    // falls on the 28th in common years.
    static platform::Date nextOccurrence(platform::Date date, platform::Date now, const DayCalendar& calendar);
    static platform::Date nextNewYear(platform::Date date, const DayCalendar& calendar);
    // "Today", "Tomorrow", "Yesterday", "12 days to go", "40 days ago".
    static std::string label(std::int64_t days, const NumberLocale& locale = {});
};

class SharedCountdowns {
  public:
    static constexpr std::string_view documentName = "countdowns";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t maxCountdowns = 50;

    std::int64_t version = currentVersion;
    std::vector<SharedCountdown> countdowns;
    std::vector<std::string> imported;

    SharedCountdowns() = default;
    SharedCountdowns(std::vector<SharedCountdown> countdowns, std::vector<std::string> imported)
        : countdowns(std::move(countdowns)), imported(std::move(imported)) {}

    static std::optional<SharedCountdowns> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedCountdowns&, const SharedCountdowns&) = default;

    const SharedCountdown* countdown(const platform::UUID& id) const;
    void upsert(const SharedCountdown& countdown);
    void remove(const platform::UUID& id);
    // Upcoming nearest first, then past most recent first.
    std::vector<SharedCountdown> ordered(platform::Date now, const DayCalendar& calendar) const;

    void importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& appID);
};

}  // namespace pellucor::kit
