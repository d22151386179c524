/*
 * Keeps focus minutes and rounds per day and application in a shared document, fed from a pomodoro
 * engine's runs. The recorder adds the runs up by day, picks the days that exceed what it last
 * wrote and merges them into the document, where recording can only raise a tally and old days are
 * pruned. It remembers those totals only once the store has taken them, so a refused write is
 * compared afresh at the next change. For reading, a day's total sums over the applications, and a
 * week sets out such totals day by day.
 */
#include "kit/timers/focus_days.h"

#include "kit/timers/bounded_seconds.h"
#include "kit/timers/gregorian_calendar.h"
#include "kit/timers/time_json.h"
#include "platform/foundation/logger.h"

#include <algorithm>
#include <utility>

namespace pellucor::kit {

using platform::Date;
using Total = SharedFocusDays::Total;

namespace {

std::optional<SharedFocusDays::Tally> decodeTally(const Json& json) {
    auto day = stringFromJson(member(json, "day"));
    auto app = stringFromJson(member(json, "app"));
    auto minutes = integerFromJson(member(json, "minutes"));
    auto rounds = integerFromJson(member(json, "rounds"));
    if (!day || !app || !minutes || !rounds) return std::nullopt;
    return SharedFocusDays::Tally{*day, *app, *minutes, *rounds};
}

const platform::Logger& log() {
    static const platform::Logger logger("app.ostermere.shared", "focus");
    return logger;
}

}  // namespace

std::optional<SharedFocusDays> SharedFocusDays::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedFocusDays value;
    // A version that cannot be read as an integer counts as the current one; another number is
    // kept and written back by toJson.
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    value.tallies = platform::lenientList<Tally>(member(json, "tallies"), decodeTally);
    return value;
}

Json SharedFocusDays::toJson() const {
    Json list = Json::array();
    for (const auto& tally : tallies)
        list.push_back({{"day", tally.day}, {"app", tally.app}, {"minutes", tally.minutes}, {"rounds", tally.rounds}});
    return Json{{"version", version}, {"tallies", std::move(list)}};
}

void SharedFocusDays::record(std::int64_t minutes, std::int64_t rounds, const std::string& day, const std::string& app,
                             const std::string& today, const DayCalendar& calendar) {
    // Negative input counts as zero, so it can neither lower a tally nor create one.
    const std::int64_t m = std::max<std::int64_t>(minutes, 0), r = std::max<std::int64_t>(rounds, 0);
    auto found = std::find_if(tallies.begin(), tallies.end(),
                              [&](const Tally& tally) { return tally.day == day && tally.app == app; });
    if (found != tallies.end()) {
        // The arguments are totals for the day, not increments, so the larger value is kept
        // instead of a sum. Each number rises on its own: a tally of 50 minutes and 2 rounds given
        // 40 and 3 becomes 50 and 3.
        found->minutes = std::max(found->minutes, m);
        found->rounds = std::max(found->rounds, r);
    } else if (m > 0 || r > 0) {
        tallies.push_back({day, app, m, r});
    }
    prune(today, calendar);
}

void SharedFocusDays::merge(const std::map<std::string, Total>& totals, const std::string& app,
                            const std::string& today, const DayCalendar& calendar) {
    for (const auto& [day, total] : totals)
        record(total.minutes, total.rounds, day, app, today, calendar);
}

void SharedFocusDays::prune(const std::string& today, const DayCalendar& calendar) {
    auto date = DayStamp::date(today, calendar);
    // A `today` that cannot be read as a day leaves the tallies as they are, neither pruned nor
    // sorted.
    if (!date) return;
    // Today is one of the seven kept days, so the cut-off lies six days back: on the 10th, the 4th
    // stays and the 3rd goes.
    auto cutOff = GregorianCalendar(calendar).adding(UCAL_DATE, -(keptDays - 1), *date);
    if (!cutOff) return;
    const std::string key = DayStamp::string(*cutOff, calendar);
    // Keys are compared as text, which relies on day stamps sorting in date order; week does the
    // same to tell the days ahead.
    std::erase_if(tallies, [&](const Tally& tally) { return tally.day < key; });
    // A fixed order by day, then application, keeps the written list from depending on which
    // application recorded first.
    std::stable_sort(tallies.begin(), tallies.end(),
                     [](const Tally& a, const Tally& b) { return a.day != b.day ? a.day < b.day : a.app < b.app; });
}

Total SharedFocusDays::total(const std::string& day) const {
    Total sum;
    for (const auto& tally : tallies)
        if (tally.day == day) {
            sum.minutes = saturatedSum(sum.minutes, tally.minutes);
            sum.rounds = saturatedSum(sum.rounds, tally.rounds);
        }
    return sum;
}

std::vector<FocusWeekDay> SharedFocusDays::week(Date now, const DayCalendar& calendar, int firstWeekday) const {
    GregorianCalendar gregorian(calendar);
    auto start = gregorian.weekStart(now, firstWeekday);
    // weekStart gives none for a `firstWeekday` outside 1 to 7; the seven days then begin with
    // today.
    if (!start) start = gregorian.startOfDay(now);
    std::vector<FocusWeekDay> days;
    if (!start) return days;
    const std::string today = DayStamp::string(now, calendar);
    for (int index = 0; index < 7; ++index) {
        // Each day is counted from the start, not from the day before, so one that cannot be
        // computed is left out without stopping the rest.
        auto date = gregorian.adding(UCAL_DATE, index, *start);
        if (!date) continue;
        const std::string key = DayStamp::string(*date, calendar);
        days.push_back({*date, key, total(key), key == today, today < key});
    }
    return days;
}

std::shared_ptr<FocusDaysRecorder> FocusDaysRecorder::make(PomodoroEngine& engine,
                                                           std::shared_ptr<SharedDocument<SharedFocusDays>> document,
                                                           std::string app, Clock clock, DayCalendar calendar) {
    // The declaration's default does not help a caller who passes an empty function, and calling
    // that would throw.
    if (!clock) clock = [] { return Date::now(); };
    std::shared_ptr<FocusDaysRecorder> recorder(
        new FocusDaysRecorder(std::move(document), std::move(app), std::move(clock), std::move(calendar)));
    std::weak_ptr<FocusDaysRecorder> weak = recorder;
    auto onRuns = [weak](const PomodoroEngine::Runs& runs) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<PomodoroRun> list;
        for (const auto& [id, run] : runs)
            list.push_back(run);
        self->record(list);
    };
    recorder->watch_ = engine.runs().subscribe(onRuns);
    // Records the runs that exist already, so focus from before the subscription does not wait for
    // the next change.
    onRuns(engine.runs().value());
    return recorder;
}

std::map<std::string, Total> FocusDaysRecorder::dayTotals(const std::vector<PomodoroRun>& runs) {
    std::map<std::string, Total> totals;
    for (const auto& run : runs) {
        // A run without a day has no tally to go to, and one without counted rounds adds nothing,
        // even if it lists sessions.
        if (!run.day || run.count <= 0) continue;
        std::int64_t minutes = 0;
        for (const auto& session : run.sessions)
            minutes = saturatedSum(minutes, std::max<std::int64_t>(session.minutes, 0));
        // count is never negative, so taking the sessions away cannot overflow.
        const auto unrecorded = std::max<std::int64_t>(run.count - static_cast<std::int64_t>(run.sessions.size()), 0);
        // Rounds without a session entry are taken at the full focus length. A count of 4 with
        // sessions of 25 and 20 minutes and a focus of 25 gives 45 + 2 × 25 = 95 minutes. With
        // more sessions than rounds, nothing is added.
        minutes = saturatedSum(minutes, saturatedProduct(unrecorded, run.lengths.minutes(PomodoroPhase::focus)));
        // Several runs may share a day, so their minutes and rounds add up here.
        auto& total = totals[*run.day];
        total.minutes = saturatedSum(total.minutes, minutes);
        total.rounds = saturatedSum(total.rounds, run.count);
    }
    return totals;
}

void FocusDaysRecorder::record(const std::vector<PomodoroRun>& runs) {
    std::map<std::string, Total> kept;
    for (const auto& [day, total] : dayTotals(runs)) {
        const auto known = recorded_.find(day);
        const Total before = known == recorded_.end() ? Total::zero() : known->second;
        // One number rising is enough to send the day's whole total, as the document raises each
        // number separately. A new recorder knows no totals and so offers each day with focus
        // once; the document's maximum makes that harmless.
        if (total.minutes > before.minutes || total.rounds > before.rounds) kept[day] = total;
    }
    if (kept.empty()) return;
    const std::string today = DayStamp::string(clock_(), calendar_);
    // All the raised days go into one update, so a refusal applies to them together.
    const auto outcome = document_->update([&](SharedFocusDays& value) { value.merge(kept, app_, today, calendar_); });
    if (outcome.isRefused()) {
        // Not taken as written: the next change of the runs, or the next
        // recorder, tries these days again. Said once while the refusal holds.
        if (std::exchange(refusal_, outcome.refusal()) != outcome.refusal())
            log().error("the focus of " + kept.begin()->first +
                        (kept.size() > 1 ? " and " + std::to_string(kept.size() - 1) + " more days" : "") +
                        " was not written: " + outcome.refusal() + "; it is tried again at the next change");
        return;
    }
    // Forgetting the reason lets the same refusal be logged again if it returns after a successful
    // write.
    refusal_.clear();
    for (const auto& [day, total] : kept)
        recorded_[day] = total;
}

}  // namespace pellucor::kit
