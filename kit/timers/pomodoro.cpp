/*
 * Steps a focus timer through focus and break phases and keeps one run per UUID in the user
 * defaults. A run is a plain value: endsAt set means running, pausedLeft set means paused, neither
 * means not started, and time passes only through the dates handed in. The engine copies a run,
 * changes it, stores and saves it, then sets one alarm for the earliest end. The alarm, a wake or
 * a clock change calls tick, which settles the runs that have ended and reports those that ended
 * on time.
 */
#include "kit/timers/pomodoro.h"

#include "kit/timers/bounded_seconds.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/system_clock_watch.h"

#include <algorithm>
#include <cmath>

namespace pellucor::kit {

using platform::Date;

std::string_view PomodoroPhase::title() const {
    static constexpr std::string_view titles[] = {"Focus", "Short break", "Long break"};
    return titles[ordinal()];
}

const std::vector<std::int64_t> PomodoroLengths::focusChoices = {15, 25, 30, 45, 50};
const std::vector<std::int64_t> PomodoroLengths::shortBreakChoices = {3, 5, 10};
const std::vector<std::int64_t> PomodoroLengths::longBreakChoices = {10, 15, 20, 30};

namespace {

std::int64_t clampedMinutes(std::int64_t minutes) {
    return std::clamp(minutes, PomodoroLengths::shortest, PomodoroLengths::longest);
}

std::int64_t& field(PomodoroLengths& lengths, PomodoroPhase phase) {
    if (phase == PomodoroPhase::focus) return lengths.focus;
    return phase == PomodoroPhase::shortBreak ? lengths.shortBreak : lengths.longBreak;
}

// Whole seconds from now to `end`, rounded up and never negative; an end
// beyond any clock saturates instead of overflowing.
std::int64_t secondsUntil(Date end, Date now) {
    return std::max<std::int64_t>(saturatedInteger(std::ceil(end - now)), 0);
}

}  // namespace

std::int64_t PomodoroLengths::set(std::int64_t minutes, PomodoroPhase phase) {
    return field(*this, phase) = clampedMinutes(minutes);
}

std::int64_t PomodoroLengths::minutes(PomodoroPhase phase) const {
    // field wants lengths it may change, hence the copy. Clamped on reading too, because fromJson
    // keeps stored lengths as they are.
    PomodoroLengths copy = *this;
    return clampedMinutes(field(copy, phase));
}

PomodoroRun PomodoroRun::fromJson(const Json& json) {
    PomodoroRun run;
    const Json& stored = member(json, "lengths");
    run.lengths.focus = integerFromJson(member(stored, "focus")).value_or(25);
    run.lengths.shortBreak = integerFromJson(member(stored, "shortBreak")).value_or(5);
    run.lengths.longBreak = integerFromJson(member(stored, "longBreak")).value_or(15);
    const auto phaseText = stringFromJson(member(json, "phase"));
    run.phase = phaseText ? PomodoroPhase::fromRawValue(*phaseText).value_or(PomodoroPhase::focus)
                          : PomodoroPhase(PomodoroPhase::focus);
    const auto duration = integerFromJson(member(json, "duration"));
    // Needs lengths and phase from above: with no stored duration the phase gets its full length.
    run.duration = duration ? std::max<std::int64_t>(*duration, 1) : run.lengths.seconds(run.phase);
    run.endsAt = dateFromJson(member(json, "endsAt"));
    // A stored end wins over a paused remainder, so a run does not come back both running and
    // paused.
    if (!run.endsAt)
        if (auto left = integerFromJson(member(json, "pausedLeft"))) run.pausedLeft = std::max<std::int64_t>(*left, 0);
    run.finished = std::clamp<std::int64_t>(integerFromJson(member(json, "finished")).value_or(0), 0, roundsPerCycle);
    run.day = stringFromJson(member(json, "day"));
    run.count = std::max<std::int64_t>(integerFromJson(member(json, "count")).value_or(0), 0);
    const Json& sessions = member(json, "sessions");
    if (sessions.is_array()) {
        for (const auto& element : sessions) {
            auto end = dateFromJson(member(element, "end"));
            auto minutes = integerFromJson(member(element, "minutes"));
            if (!end || !minutes) {
                run.sessions.clear();  // one bad session loses the list, not the run
                break;
            }
            run.sessions.push_back({*end, *minutes});
        }
    }
    return run;
}

Json PomodoroRun::toJson() const {
    Json list = Json::array();
    for (const auto& session : sessions)
        list.push_back({{"end", dateJson(session.end)}, {"minutes", session.minutes}});
    Json json{
        {"phase", std::string(phase.rawValue())},
        {"duration", duration},
        {"finished", finished},
        {"lengths", {{"focus", lengths.focus}, {"shortBreak", lengths.shortBreak}, {"longBreak", lengths.longBreak}}},
        {"count", count},
        {"sessions", std::move(list)}};
    if (endsAt) json["endsAt"] = dateJson(*endsAt);
    if (pausedLeft) json["pausedLeft"] = *pausedLeft;
    if (day) json["day"] = *day;
    return json;
}

std::int64_t PomodoroRun::remaining(Date now) const {
    if (endsAt) return secondsUntil(*endsAt, now);
    return pausedLeft.value_or(duration);
}

double PomodoroRun::remainingInterval(Date now) const {
    if (endsAt) return std::max(*endsAt - now, 0.0);
    return static_cast<double>(pausedLeft.value_or(duration));
}

double PomodoroRun::fractionLeft(Date now) const {
    if (duration < 1) return 0;
    // 600 seconds left of 1500 give 0.4. The upper bound matters when the clock is set back and
    // more than the duration seems to be left.
    return std::clamp(remainingInterval(now) / static_cast<double>(duration), 0.0, 1.0);
}

// Finishing a focus leaves the number as it was: with none finished focus is round 1, and the
// break after it, with one finished, is round 1 too. The lower bound covers a break reached by
// skipping the first focus.
std::int64_t PomodoroRun::round() const {
    return std::clamp<std::int64_t>(phase == PomodoroPhase::focus ? finished + 1 : finished, 1, roundsPerCycle);
}

std::string PomodoroRun::dayKey(Date date, const DayCalendar& calendar) { return DayStamp::string(date, calendar); }

// The count belongs to the stored day and nothing clears it at midnight, so on another day it
// reads as zero until record starts that day afresh.
std::int64_t PomodoroRun::countOn(Date date, const DayCalendar& calendar) const {
    return day == dayKey(date, calendar) ? count : 0;
}

std::vector<PomodoroSession> PomodoroRun::sessionsOn(Date date, const DayCalendar& calendar) const {
    return day == dayKey(date, calendar) ? sessions : std::vector<PomodoroSession>{};
}

void PomodoroRun::toggle(Date now) {
    if (endsAt) {
        // Pausing rounds up to whole seconds: 90.3 left become 91. An end already passed leaves 0,
        // and resuming then sets an end of now.
        pausedLeft = secondsUntil(*endsAt, now);
        endsAt.reset();
        return;
    }
    endsAt = now + static_cast<double>(pausedLeft.value_or(duration));
    pausedLeft.reset();
}

// Moves on without credit: finished does not grow and no session is recorded. The new phase has
// its full length and runs only if the old one did; after a paused one it waits, not started.
void PomodoroRun::skip(Date now) {
    const bool wasRunning = isRunning();
    if (phase == PomodoroPhase::longBreak) {
        finished = 0;
        phase = PomodoroPhase::focus;
    } else if (phase == PomodoroPhase::shortBreak) {
        phase = PomodoroPhase::focus;
    } else {
        phase = finished < roundsPerCycle ? PomodoroPhase::shortBreak : PomodoroPhase::longBreak;
    }
    duration = lengths.seconds(phase);
    pausedLeft.reset();
    endsAt = wasRunning ? std::optional(now + static_cast<double>(duration)) : std::nullopt;
}

void PomodoroRun::reset() {
    phase = PomodoroPhase::focus;
    duration = lengths.seconds(phase);
    endsAt.reset();
    pausedLeft.reset();
    finished = 0;
}

void PomodoroRun::setLength(std::int64_t minutes, PomodoroPhase which) {
    lengths.set(minutes, which);
    // An active phase keeps the duration it began with; the new length counts from the next time
    // the phase begins.
    if (which == phase && !isActive()) duration = lengths.seconds(phase);
}

// With credit the phase has run out, and only a focus that ended on time starts its break by
// itself; a break, or an end noticed late, leaves the next phase waiting for toggle. Without
// credit the next phase runs if the last one did.
void PomodoroRun::advance(bool credit, bool late, Date now, const DayCalendar& calendar) {
    const bool wasRunning = isRunning();
    const Date end = endsAt.value_or(now);
    const bool wasFocus = phase == PomodoroPhase::focus;
    PomodoroPhase next = PomodoroPhase::focus;
    if (!wasFocus) {
        if (phase == PomodoroPhase::longBreak) finished = 0;
    } else {
        if (credit) {
            // Counted before the next phase is chosen, so the focus that brings finished up to
            // roundsPerCycle leads to the long break. A duration of 1500 seconds is recorded as 25
            // minutes.
            ++finished;
            record({late ? end : now, duration / 60}, now, calendar);
        }
        next = finished < roundsPerCycle ? PomodoroPhase::shortBreak : PomodoroPhase::longBreak;
    }
    phase = next;
    duration = lengths.seconds(phase);
    pausedLeft.reset();
    const bool starts = credit ? (wasFocus && !late) : wasRunning;
    endsAt = starts ? std::optional(now + static_cast<double>(duration)) : std::nullopt;
}

// An end equal to now has come. One call settles at most one phase, however long ago it ended,
// since a late end starts nothing that could run out in turn.
PomodoroRun::Ending PomodoroRun::settle(Date now, const DayCalendar& calendar) {
    if (!endsAt || *endsAt > now) return {};
    const bool late = now - *endsAt > lateAfter;
    const PomodoroPhase ended = phase;
    advance(true, late, now, calendar);
    return {late ? Ending::Kind::endedLate : Ending::Kind::ended, ended};
}

void PomodoroRun::record(const PomodoroSession& session, Date date, const DayCalendar& calendar) {
    const std::string key = dayKey(date, calendar);
    if (day != key) {
        day = key;
        count = 0;
        sessions.clear();
    }
    count = saturatedSum(count, 1);
    sessions.push_back(session);
    // Only the list is trimmed, from its oldest end; count goes on, so it can exceed the number of
    // sessions.
    if (sessions.size() > sessionsKept)
        sessions.erase(sessions.begin(), sessions.end() - static_cast<std::ptrdiff_t>(sessionsKept));
}

// Plays the run forward on a copy, settling at the exact end so that no later step is late. A
// running focus with room enough gives three moments: the start, the end of focus and the end of
// its break, where the run stops. The first moment is added whatever the limit.
std::vector<DayTimeline::Moment<PomodoroRun>> PomodoroRun::timeline(Date start, std::int64_t limit,
                                                                    const DayCalendar& calendar) const {
    PomodoroRun copy = *this;
    copy.settle(start, calendar);
    std::vector<DayTimeline::Moment<PomodoroRun>> moments;
    moments.emplace_back(start, copy);
    while (static_cast<std::int64_t>(moments.size()) < limit) {
        if (!copy.endsAt || !(*copy.endsAt > moments.back().date)) break;
        const Date end = *copy.endsAt;
        copy.settle(end, calendar);
        moments.emplace_back(end, copy);
    }
    return moments;
}

std::shared_ptr<PomodoroEngine> PomodoroEngine::make(platform::UserDefaults defaults, std::string key, Clock clock,
                                                     DayCalendar calendar) {
    if (!clock) clock = [] { return Date::now(); };
    std::shared_ptr<PomodoroEngine> engine(
        new PomodoroEngine(std::move(defaults), std::move(key), std::move(clock), std::move(calendar)));
    engine->start();
    return engine;
}

void PomodoroEngine::start() {
    Runs loaded;
    if (auto data = defaults_.data(key_)) {
        auto json = parseSharedJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        // One entry that is not an object drops the whole store; a key that is not a UUID drops
        // only itself.
        const bool readable = json && json->is_object() &&
                              std::all_of(json->begin(), json->end(), [](const Json& run) { return run.is_object(); });
        if (readable)
            for (const auto& [text, run] : json->items())
                if (auto id = platform::UUID::fromString(text)) loaded[*id] = PomodoroRun::fromJson(run);
    }
    runs_.set(std::move(loaded));
    // Settles what ended while the application was not running, without a report, and sets the
    // first alarm.
    tick(false);
    // Observers and the alarm hold the engine weakly and are never removed.
    std::weak_ptr<PomodoroEngine> weak = weak_from_this();
    auto wake = [weak](const platform::Notification&) {
        if (auto engine = weak.lock()) engine->tick(true);
    };
    platform::NotificationCenter::workspaceCenter().addObserver(platform::NSWorkspaceDidWakeNotification, nullptr,
                                                                wake);
    platform::NotificationCenter::defaultCenter().addObserver(platform::systemClockDidChangeNotification, nullptr,
                                                              wake);
}

PomodoroRun PomodoroEngine::run(const platform::UUID& id) const {
    auto found = runs_.value().find(id);
    return found == runs_.value().end() ? PomodoroRun{} : found->second;
}

void PomodoroEngine::store(const platform::UUID& id, PomodoroRun run) {
    Runs runs = runs_.value();
    runs[id] = std::move(run);
    runs_.set(std::move(runs));
}

// The path shared by the commands on one run. The alarm comes last because the change may have
// moved, added or removed the earliest end.
void PomodoroEngine::change(const platform::UUID& id, const std::function<void(PomodoroRun&)>& change) {
    PomodoroRun changed = run(id);
    change(changed);
    store(id, std::move(changed));
    save();
    scheduleAlarm();
}

void PomodoroEngine::toggle(const platform::UUID& id) {
    change(id, [&](PomodoroRun& r) { r.toggle(clock_()); });
}
void PomodoroEngine::skip(const platform::UUID& id) {
    change(id, [&](PomodoroRun& r) { r.skip(clock_()); });
}
void PomodoroEngine::reset(const platform::UUID& id) {
    change(id, [](PomodoroRun& r) { r.reset(); });
}
void PomodoroEngine::setLength(std::int64_t minutes, PomodoroPhase phase, const platform::UUID& id) {
    change(id, [&](PomodoroRun& r) { r.setLength(minutes, phase); });
}
void PomodoroEngine::update(const PomodoroRun& given, const platform::UUID& id) {
    change(id, [&](PomodoroRun& r) { r = given; });
}

void PomodoroEngine::keepOnly(const std::set<platform::UUID>& ids) {
    Runs runs = runs_.value();
    if (std::erase_if(runs, [&](const auto& entry) { return !ids.contains(entry.first); }) == 0) return;
    runs_.set(std::move(runs));
    save();
    scheduleAlarm();
}

void PomodoroEngine::tick(bool notify) {
    const Date now = clock_();
    std::vector<std::pair<platform::UUID, PomodoroPhase>> ended;
    // Loops over a copy, because store replaces the published map on the way.
    for (const auto& [id, stored] : Runs(runs_.value())) {
        if (!stored.endsAt || *stored.endsAt > now) continue;
        PomodoroRun copy = stored;
        const auto ending = copy.settle(now, calendar_);
        // A late ending is settled like the others but not collected, so no stale report goes out
        // after a long sleep.
        if (ending.kind == PomodoroRun::Ending::Kind::ended) ended.emplace_back(id, ending.phase);
        if (!(copy == stored)) store(id, std::move(copy));
    }
    save();
    scheduleAlarm();
    if (!notify || !onPhaseEnd) return;
    for (const auto& [id, phase] : ended) {
        // Handlers run after saving and may change the runs, so the id is looked up again: one
        // handler could have removed the run of the next.
        auto found = runs_.value().find(id);
        if (found != runs_.value().end()) onPhaseEnd(id, phase, found->second);
    }
}

void PomodoroEngine::save() {
    Json stored = Json::object();
    // A default run is left out, as run() gives the same for a missing id; with none left to
    // write, the key itself goes.
    for (const auto& [id, run] : runs_.value())
        if (!(run == PomodoroRun{})) stored[id.uuidString()] = run.toJson();
    if (stored.empty()) {
        defaults_.remove(key_);
        return;
    }
    auto text = encodeSharedJson(stored);
    if (!text) return;  // the previous data stays
    defaults_.set(key_, platform::Data(text->begin(), text->end()));
}

void PomodoroEngine::scheduleAlarm() {
    alarm_.invalidate();
    std::optional<Date> earliest;
    // One alarm serves the runs together: with ends 5 and 20 minutes away it is set for the first,
    // and the tick it causes sets the next.
    for (const auto& [id, run] : runs_.value())
        if (run.endsAt && (!earliest || *run.endsAt < *earliest)) earliest = run.endsAt;
    if (!earliest) return;
    // An end already past is raised to now, so the alarm is due alarmDelay from now and not at a
    // date gone by.
    const Date fire = std::max(*earliest, clock_()) + alarmDelay;
    std::weak_ptr<PomodoroEngine> weak = weak_from_this();
    alarm_ = platform::RunLoop::main().at(fire, alarmTolerance, [weak] {
        if (auto engine = weak.lock()) engine->tick(true);
    });
}

}  // namespace pellucor::kit
