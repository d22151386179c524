#pragma once

// The shared "focus-days" document: per day and application, the focus
// minutes and rounds of the last seven days. Each application raises only
// its own tallies, through a recorder that watches its pomodoro engine;
// numbers never go down, so a repeated write is harmless. Read leniently:
// a tally missing one of its four keys is dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/day_stamp.h"
#include "kit/shared/shared_document.h"
#include "kit/timers/pomodoro.h"
#include "platform/foundation/published.h"

namespace pellucor::kit {

struct FocusWeekDay;

struct SharedFocusDays {
    static constexpr std::string_view documentName = "focus-days";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::int64_t keptDays = 7;

    struct Tally {
        std::string day;
        std::string app;
        std::int64_t minutes = 0;
        std::int64_t rounds = 0;
        friend bool operator==(const Tally&, const Tally&) = default;
    };
    struct Total {
        std::int64_t minutes = 0;
        std::int64_t rounds = 0;
        static Total zero() { return {}; }
        friend bool operator==(const Total&, const Total&) = default;
    };

    std::int64_t version = currentVersion;
    std::vector<Tally> tallies;

    static std::optional<SharedFocusDays> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedFocusDays&, const SharedFocusDays&) = default;

    void record(std::int64_t minutes, std::int64_t rounds, const std::string& day, const std::string& app,
                const std::string& today, const DayCalendar& calendar = DayCalendar::current());
    void merge(const std::map<std::string, Total>& totals, const std::string& app, const std::string& today,
               const DayCalendar& calendar = DayCalendar::current());
    void prune(const std::string& today, const DayCalendar& calendar = DayCalendar::current());
    Total total(const std::string& day) const;

    // The calendar week holding `now`; `firstWeekday` 1 is Sunday, 2 Monday.
    std::vector<FocusWeekDay> week(platform::Date now, const DayCalendar& calendar, int firstWeekday) const;
};

struct FocusWeekDay {
    platform::Date date;
    std::string key;
    SharedFocusDays::Total total;
    bool isToday = false;
    bool isAhead = false;
    const std::string& id() const { return key; }
    friend bool operator==(const FocusWeekDay&, const FocusWeekDay&) = default;
};

// Raises this application's tallies whenever its engine's runs show more
// focus than it wrote before. A write the store refuses is logged and not
// taken as written, so the next change of the runs tries it again. Main
// thread; the subscription holds it weakly.
class FocusDaysRecorder : public std::enable_shared_from_this<FocusDaysRecorder> {
  public:
    using Clock = std::function<platform::Date()>;
    static std::shared_ptr<FocusDaysRecorder> make(
        PomodoroEngine& engine, std::shared_ptr<SharedDocument<SharedFocusDays>> document, std::string app,
        Clock clock = [] { return platform::Date::now(); }, DayCalendar calendar = DayCalendar::current());

    void record(const std::vector<PomodoroRun>& runs);
    static std::map<std::string, SharedFocusDays::Total> dayTotals(const std::vector<PomodoroRun>& runs);
    // The totals the store has taken, by day.
    const std::map<std::string, SharedFocusDays::Total>& recorded() const { return recorded_; }
    // The store's reason while it refuses this recorder's writes, else empty.
    const std::string& refusal() const { return refusal_; }

  private:
    FocusDaysRecorder(std::shared_ptr<SharedDocument<SharedFocusDays>> document, std::string app, Clock clock,
                      DayCalendar calendar)
        : document_(std::move(document)),
          app_(std::move(app)),
          clock_(std::move(clock)),
          calendar_(std::move(calendar)) {}

    std::shared_ptr<SharedDocument<SharedFocusDays>> document_;
    std::string app_;
    Clock clock_;
    DayCalendar calendar_;
    platform::Subscription watch_;
    std::map<std::string, SharedFocusDays::Total> recorded_;
    std::string refusal_;
};

}  // namespace pellucor::kit
