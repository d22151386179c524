/*
 * A run is a plain value whose state follows from two optionals: an end time while it runs, the
 * remaining time while it is paused, and neither while the phase waits to be started. Because the
 * end is stored as an instant, nothing has to count down, and the time left can be worked out for
 * whatever `now` is passed in. The engine keeps its runs in one published map and changes them by
 * id, with a clock and a calendar given to it when it is made. It can be obtained only through
 * make, which returns it already shared.
 */
#pragma once

// Pomodoro runs: focus phases and short and long breaks in cycles of four,
// each run kept under an id its owner chooses. The values hold all the
// phase arithmetic and take the current time and the calendar as
// arguments; the engine owns the runs, keeps them in the application's own
// defaults (not a shared document), wakes on a one-shot alarm at the
// earliest phase end and tells its owner of every phase that ended on time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/shared/day_stamp.h"
#include "kit/shared/shared_json.h"
#include "kit/timers/day_timeline.h"
#include "layout/raw_value_enum.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"

namespace pellucor::kit {

enum class PomodoroPhaseCase : std::uint8_t { focus, shortBreak, longBreak };

class PomodoroPhase : public RawValueEnum<PomodoroPhase, PomodoroPhaseCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum PomodoroPhaseCase;
    static constexpr auto rawValues =
        rawValueTable<PomodoroPhaseCase>({{focus, "focus"}, {shortBreak, "shortBreak"}, {longBreak, "longBreak"}});
    std::string_view title() const;
    // Tests for not being focus, so a case added to the enum would count as a break until this is
    // changed.
    bool isBreak() const { return value() != focus; }
};

struct PomodoroLengths {
    static constexpr std::int64_t shortest = 1;
    static constexpr std::int64_t longest = 180;
    static const std::vector<std::int64_t> focusChoices;
    static const std::vector<std::int64_t> shortBreakChoices;
    static const std::vector<std::int64_t> longBreakChoices;

    // Lengths are in whole minutes and seconds() multiplies by 60: the defaults give 1500, 300 and
    // 900 seconds.
    std::int64_t focus = 25;
    std::int64_t shortBreak = 5;
    std::int64_t longBreak = 15;

    std::int64_t set(std::int64_t minutes, PomodoroPhase phase);
    std::int64_t minutes(PomodoroPhase phase) const;
    std::int64_t seconds(PomodoroPhase phase) const { return minutes(phase) * 60; }
    friend bool operator==(const PomodoroLengths&, const PomodoroLengths&) = default;
};

struct PomodoroSession {
    platform::Date end;
    std::int64_t minutes = 0;
    // The start is derived, not stored, so changing either field moves it: 25 minutes ending at
    // 10:25 give 10:00. The cast comes before the multiplication, which keeps an extreme minute
    // count from overflowing the integer type.
    platform::Date start() const { return end - static_cast<double>(minutes) * 60; }
    friend bool operator==(const PomodoroSession&, const PomodoroSession&) = default;
};

struct PomodoroRun {
    static constexpr std::int64_t roundsPerCycle = 4;
    static constexpr double lateAfter = 120;
    static constexpr std::size_t sessionsKept = 24;

    struct Ending {
        enum class Kind { none, ended, endedLate };
        // Check kind before phase: a default Ending has kind none but still carries focus as its
        // phase.
        Kind kind = Kind::none;
        PomodoroPhase phase = PomodoroPhase::focus;
        friend bool operator==(const Ending&, const Ending&) = default;
    };

    PomodoroPhase phase = PomodoroPhase::focus;
    // Seconds, unlike the minutes in lengths. The default constructor does not compute it, so 1500
    // has to stay equal to 60 times the default focus length of 25.
    std::int64_t duration = 1500;
    // Setting either of these two makes the run active; with both empty the current phase has not
    // been started.
    std::optional<platform::Date> endsAt;
    std::optional<std::int64_t> pausedLeft;
    std::int64_t finished = 0;
    PomodoroLengths lengths;
    std::optional<std::string> day;
    std::int64_t count = 0;
    std::vector<PomodoroSession> sessions;

    PomodoroRun() = default;
    // Inside the initialisers `lengths` means the parameter, which hides the field. That matters
    // because duration is declared before the field and so is initialised first: if the parameter
    // were renamed here alone, duration would be computed from a field not yet set.
    explicit PomodoroRun(PomodoroLengths lengths) : duration(lengths.seconds(PomodoroPhase::focus)), lengths(lengths) {}

    static PomodoroRun fromJson(const Json& json);
    Json toJson() const;

    bool isRunning() const { return endsAt.has_value(); }
    bool isPaused() const { return pausedLeft.has_value(); }
    bool isActive() const { return isRunning() || isPaused(); }
    // Looks at the phase, its activity and the finished count, and not at lengths, day, count or
    // sessions. A run with its own lengths is therefore still pristine, while a break waiting to
    // start is not.
    bool isPristine() const { return !isActive() && phase == PomodoroPhase::focus && finished == 0; }

    std::int64_t remaining(platform::Date now) const;
    double remainingInterval(platform::Date now) const;
    double fractionLeft(platform::Date now) const;
    std::int64_t round() const;
    static std::string dayKey(platform::Date date, const DayCalendar& calendar);
    std::int64_t countOn(platform::Date date, const DayCalendar& calendar) const;
    std::vector<PomodoroSession> sessionsOn(platform::Date date, const DayCalendar& calendar) const;

    void toggle(platform::Date now);
    void skip(platform::Date now);
    void reset();
    void advance(bool credit, bool late, platform::Date now, const DayCalendar& calendar);
    Ending settle(platform::Date now, const DayCalendar& calendar);
    void setLength(std::int64_t minutes, PomodoroPhase phase);
    void record(const PomodoroSession& session, platform::Date date, const DayCalendar& calendar);

    // The run's own coming phase ends, from `start`.
    std::vector<DayTimeline::Moment<PomodoroRun>> timeline(platform::Date start, std::int64_t limit,
                                                           const DayCalendar& calendar) const;

    friend bool operator==(const PomodoroRun&, const PomodoroRun&) = default;
};

// The base class can hand out shared or weak pointers to the engine only once a shared_ptr owns
// it, and that is not yet so inside the constructor. Work that needs such a pointer has to come
// after construction.
class PomodoroEngine : public std::enable_shared_from_this<PomodoroEngine> {
  public:
    static constexpr double alarmDelay = 0.05;
    static constexpr double alarmTolerance = 0.1;

    using Runs = std::map<platform::UUID, PomodoroRun>;
    using PhaseEnd = std::function<void(const platform::UUID&, PomodoroPhase, const PomodoroRun&)>;
    using Clock = std::function<platform::Date()>;

    // Passing another clock or calendar lets a caller fix the time and the zone; by default the
    // clock reads the system's time at each call, while the calendar is taken when make is called.
    static std::shared_ptr<PomodoroEngine> make(
        platform::UserDefaults defaults, std::string key, Clock clock = [] { return platform::Date::now(); },
        DayCalendar calendar = DayCalendar::current());

    // Returns the engine's own member, so the reference must not outlive the engine.
    platform::Published<Runs>& runs() { return runs_; }
    // Empty until the owner assigns it. Calling an empty std::function throws
    // std::bad_function_call, so a call needs a test first.
    PhaseEnd onPhaseEnd;

    PomodoroRun run(const platform::UUID& id) const;
    void toggle(const platform::UUID& id);
    void skip(const platform::UUID& id);
    void reset(const platform::UUID& id);
    void setLength(std::int64_t minutes, PomodoroPhase phase, const platform::UUID& id);
    void update(const PomodoroRun& run, const platform::UUID& id);
    void keepOnly(const std::set<platform::UUID>& ids);
    void refresh() { tick(true); }

    const platform::Timer& alarm() const { return alarm_; }

  private:
    // Takes over its arguments and does nothing more: runs_ and alarm_ begin as default values.
    PomodoroEngine(platform::UserDefaults defaults, std::string key, Clock clock, DayCalendar calendar)
        : defaults_(std::move(defaults)),
          key_(std::move(key)),
          clock_(std::move(clock)),
          calendar_(std::move(calendar)) {}
    void start();
    void change(const platform::UUID& id, const std::function<void(PomodoroRun&)>& change);
    void store(const platform::UUID& id, PomodoroRun run);
    void tick(bool notify);
    void save();
    void scheduleAlarm();

    platform::Published<Runs> runs_;
    platform::UserDefaults defaults_;
    std::string key_;
    Clock clock_;
    DayCalendar calendar_;
    platform::Timer alarm_;
};

}  // namespace pellucor::kit
