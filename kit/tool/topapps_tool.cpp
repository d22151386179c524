// `pellucor topapps [--sort cpu|memory] [--count N]`: the applications of
// this machine's user that use the most CPU or memory, measured over one
// second; with --watch, again every two seconds.

#include "kit/system/apps/top_apps_ranking.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "kit/tool/tool_words.h"
#include "platform/desktop/workspace.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

namespace {

constexpr const char* topappsUsage = "usage: pellucor topapps [--sort cpu|memory] [--count N]";
constexpr double firstGap = 1;
constexpr double watchInterval = 2;

// Lists the apps by process id and display name, the form the probe takes beside its own readings.
// An app without a localized name is left out, so nothing later has to print a blank one.
std::vector<TopAppsRunningApp> runningApps() {
    std::vector<TopAppsRunningApp> running;
    for (const auto& app : platform::Workspace::shared().runningApplications()) {
        if (app->localizedName()) running.push_back({app->processIdentifier(), *app->localizedName()});
    }
    return running;
}

// Builds the JSON and the text from one ranking, so both forms show the same applications in the
// same order; the session then picks the form to print.
void print(ToolSession& session, const TopAppsSample& sample, TopAppsSort sort, std::int64_t count) {
    const auto top = TopAppsRanking::top(sample.usages, sort, count);
    nlohmann::json apps = nlohmann::json::array();
    // The header counts the processes of the whole sample, not just the ranked ones. A sample of
    // one process without CPU figures ends "1 process, no CPU measured".
    std::string text = "by " + sort.title() + ", " +
                       countedWords(static_cast<std::int64_t>(sample.processCount), "process", "processes") +
                       (sample.hasCPU ? "" : ", no CPU measured") + "\n";
    for (const TopAppsUsage& usage : top) {
        apps.push_back({{"key", usage.key},
                        {"name", usage.name},
                        {"bundlePath", usage.bundlePath ? nlohmann::json(*usage.bundlePath) : nlohmann::json(nullptr)},
                        {"cpu", usage.cpu},
                        {"memory", usage.memory},
                        {"processes", usage.processes}});
        text += "  " + usage.name + ": " + TopAppsText::share(usage.cpu) + " CPU, " +
                TopAppsText::memory(usage.memory) + ", " +
                countedWords(static_cast<std::int64_t>(usage.processes), "process", "processes") + "\n";
    }
    session.print({{"sort", std::string(sort.rawValue())},
                   {"hasCPU", sample.hasCPU},
                   {"processCount", sample.processCount},
                   {"apps", apps}},
                  text);
}

}  // namespace

int topappsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    TopAppsSort sort = TopAppsSort::cpu;
    std::int64_t count = 10;
    if (!arguments.empty()) return session.fail(topappsUsage, exitUsage);
    if (const auto given = session.options.value("sort")) {
        const auto chosen = TopAppsSort::fromRawValue(*given);
        if (!chosen) return session.fail(topappsUsage, exitUsage);
        sort = *chosen;
    }
    if (const auto given = session.options.value("count")) {
        const std::string& text = *given;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        // The whole word must be a number from 1 to 1000. "12x" stops at the x and fails, "0" is
        // below the range, and a number too large for long long comes back clamped to its limit,
        // so the upper bound rejects it too.
        if (text.empty() || *end != '\0' || value < 1 || value > 1000) return session.fail(topappsUsage, exitUsage);
        count = value;
    }
    TopAppsProbe probe;
    // The first sample only gives the second one a starting point, so its result is dropped. The
    // same probe must serve both, and the watch after them.
    probe.sample({}, runningApps());
    // The condition never holds, so this waits out the full second while the main loop runs. An
    // interrupt throws from here and nothing is printed.
    session.runUntil([] { return false; }, firstGap);
    print(session, probe.sample({}, runningApps()), sort, count);
    if (!session.options.watch) return 0;
    // The callback refers to this function's locals. That holds because `watch` blocks below and
    // the timer is invalidated before they go out of scope.
    platform::Timer timer = platform::RunLoop::main().every(
        watchInterval, watchInterval / 10, [&] { print(session, probe.sample({}, runningApps()), sort, count); });
    session.watch();
    timer.invalidate();
    return 0;
}

}  // namespace pellucor::kit
