// `pellucor pomodoro [start | skip | reset]` and `pellucor focus`: this
// program's own pomodoro run (kept in its defaults, as each application
// keeps its runs), its completed focus raised in the shared "focus-days"
// document, and the week of focus of every application.

#include <utility>

#include "kit/timers/focus_days.h"
#include "kit/timers/pomodoro.h"
#include "kit/timers/shared_timer.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr const char* runsKey = "pellucor.pomodoro.runs";
constexpr std::string_view focusApp = "app.ostermere.pellucor";
// The one run this program keeps.
const platform::UUID runId = *platform::UUID::fromString("5E11C0DE-0000-4000-8000-000000000001");

void printRun(ToolSession& session, const PomodoroRun& run) {
    const Date now = Date::now();
    const std::string state = run.isRunning() ? "running" : run.isPaused() ? "paused" : "ready";
    const std::string left = SharedTimer::format(run.remaining(now));
    session.print({{"phase", std::string(run.phase.rawValue())},
                   {"title", std::string(run.phase.title())},
                   {"state", state},
                   {"remaining", left},
                   {"round", run.round()},
                   {"today", run.countOn(now, DayCalendar::current())}},
                  std::string(run.phase.title()) + "\t" + state + "\t" + left + "\tround " +
                      std::to_string(run.round()) + " of " + std::to_string(PomodoroRun::roundsPerCycle) + "\n");
}

}  // namespace

int pomodoroCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (arguments.size() > 1 ||
        (arguments.size() == 1 && arguments[0] != "start" && arguments[0] != "skip" && arguments[0] != "reset"))
        return session.fail("usage: pellucor pomodoro [start | skip | reset]", exitUsage);
    auto engine = PomodoroEngine::make(platform::UserDefaults::standard(), runsKey);
    auto focusDays = openToolDocument<SharedFocusDays>(session, SharedFocusDays::documentName);
    auto recorder = FocusDaysRecorder::make(*engine, focusDays, std::string(focusApp));
    if (!arguments.empty()) {
        if (arguments[0] == "start") engine->toggle(runId);
        if (arguments[0] == "skip") engine->skip(runId);
        if (arguments[0] == "reset") engine->reset(runId);
    }
    // A change the preferences do not take is gone when this process ends.
    if (!platform::UserDefaults::standard().synchronize() && !arguments.empty())
        return session.fail(unwrittenPreferences("the pomodoro run"), exitFailure);
    // A look at a run it could not read says so rather than show a new one.
    if (auto unread = unreadPreferences()) return session.fail(*unread, exitFailure);
    printRun(session, engine->run(runId));
    // The run is kept; focus the store would not take is a failure all the same.
    if (!recorder->refusal().empty()) {
        session.fail(recorder->refusal(), exitFailure);
        if (!session.options.watch) return exitFailure;
    }
    if (!session.options.watch) return 0;
    // The subscription hears the runs now at once, printed already.
    bool first = true;
    auto changes = engine->runs().subscribe([&](const PomodoroEngine::Runs&) {
        if (!std::exchange(first, false)) printRun(session, engine->run(runId));
    });
    session.watch();
    changes.cancel();
    platform::UserDefaults::standard().synchronize();
    return 0;
}

int focusCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor focus", exitUsage);
    auto document = openToolDocument<SharedFocusDays>(session, SharedFocusDays::documentName);
    return showToolDocument<SharedFocusDays>(session, *document, [&](const SharedFocusDays& value) {
        nlohmann::json days = nlohmann::json::array();
        std::string text;
        // Weeks begin on Monday, as ISO 8601 has them.
        for (const auto& day : value.week(Date::now(), DayCalendar::current(), 2)) {
            days.push_back({{"day", day.key},
                            {"minutes", day.total.minutes},
                            {"rounds", day.total.rounds},
                            {"isToday", day.isToday},
                            {"isAhead", day.isAhead}});
            text += day.key + "\t" + std::to_string(day.total.minutes) + " min\t" + std::to_string(day.total.rounds) +
                    " rounds" + (day.isToday ? "\ttoday" : "") + "\n";
        }
        session.print({{"week", days}}, text);
    });
}

}  // namespace pellucor::kit
