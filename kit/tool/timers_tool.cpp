// `pellucor timers [add SECONDS [TITLE] | pause ID | resume ID | restart ID |
// extend ID SECONDS | shorten ID SECONDS | remove ID]`: the shared timers,
// changed as one of the maker's applications changes them.

#include "kit/timers/shared_timers.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {

namespace {

using platform::Date;

constexpr const char* timersUsage =
    "usage: pellucor timers [add SECONDS [TITLE] | pause ID | resume ID | restart ID | extend ID SECONDS | "
    "shorten ID SECONDS | remove ID]";
// The longest a timer runs and the least a shortening leaves, as the
// applications choose them.
constexpr double longest = 24 * 3600;
constexpr double leastLeft = 1;
constexpr std::int64_t shownAtMost = 16;

void print(ToolSession& session, const SharedTimers& value) {
    const Date now = Date::now();
    nlohmann::json list = nlohmann::json::array();
    std::string text;
    for (const auto& timer : value.visible(now, shownAtMost)) {
        const std::string phase(timer.phase.rawValue());
        list.push_back({{"id", timer.id.uuidString()},
                        {"label", timer.label ? nlohmann::json(*timer.label) : nlohmann::json()},
                        {"phase", phase},
                        {"text", timer.text(now)},
                        {"progress", timer.progress(now)}});
        text += timer.id.uuidString() + "\t" + phase + "\t" + timer.text(now) +
                (timer.label ? "\t" + *timer.label : std::string()) + "\n";
    }
    session.print({{"timers", list}}, text.empty() ? "no timers\n" : text);
}

// One change of one timer; false when it did not apply.
using Change = std::function<bool(SharedTimer&, Date)>;

std::optional<Change> changeFor(const ToolCommand::Arguments& arguments) {
    const std::string& verb = arguments[0];
    if (arguments.size() == 2) {
        if (verb == "pause") return [](SharedTimer& t, Date now) { return t.pause(now); };
        if (verb == "resume") return [](SharedTimer& t, Date now) { return t.resume(now); };
        if (verb == "restart") return [](SharedTimer& t, Date now) { return t.restart(now); };
    }
    if (arguments.size() == 3) {
        auto seconds = toolSeconds(arguments[2]);
        if (!seconds) return std::nullopt;
        if (verb == "extend") return [=](SharedTimer& t, Date now) { return t.extend(*seconds, now, longest); };
        if (verb == "shorten") return [=](SharedTimer& t, Date now) { return t.shorten(*seconds, now, leastLeft); };
    }
    return std::nullopt;
}

}  // namespace

int timersCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    auto document = openToolDocument<SharedTimers>(session, SharedTimers::documentName);
    if (!arguments.empty()) {
        const std::string& verb = arguments[0];
        bool applied = false;
        if (verb == "add" && (arguments.size() == 2 || arguments.size() == 3)) {
            auto seconds = toolSeconds(arguments[1]);
            if (!seconds) return session.fail(timersUsage, exitUsage);
            std::optional<std::string> label;
            if (arguments.size() == 3) label = arguments[2];
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                applied = value.addStandalone(label, *seconds, Date::now(), std::nullopt, longest).has_value();
            });
            if (failed) return *failed;
            if (!applied) return session.fail("no room for another timer", exitFailure);
        } else if (verb == "remove" && arguments.size() == 2) {
            auto id = toolIdentifier(arguments[1]);
            if (!id) return session.fail(timersUsage, exitUsage);
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                applied = value.timer(*id) != nullptr;
                value.remove(*id);
            });
            if (failed) return *failed;
            if (!applied) return session.fail("no timer " + arguments[1], exitFailure);
        } else {
            auto change = changeFor(arguments);
            auto id = arguments.size() >= 2 ? toolIdentifier(arguments[1]) : std::nullopt;
            if (!change || !id) return session.fail(timersUsage, exitUsage);
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                const Date now = Date::now();
                applied = value.modify(*id, [&](SharedTimer& timer) { return (*change)(timer, now); });
            });
            if (failed) return *failed;
            if (!applied) return session.fail("cannot " + verb + " timer " + arguments[1], exitFailure);
        }
    }
    return showToolDocument<SharedTimers>(session, *document,
                                          [&](const SharedTimers& value) { print(session, value); });
}

}  // namespace pellucor::kit
