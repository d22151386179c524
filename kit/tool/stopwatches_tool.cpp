// `pellucor stopwatches [start | toggle ID | lap ID | reset ID]`: the shared
// stopwatches, changed as one of the maker's applications changes them.

#include <algorithm>

#include "kit/timers/shared_stopwatches.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {

namespace {

using platform::Date;
using Precision = SharedStopwatch::Precision;

constexpr const char* stopwatchesUsage = "usage: pellucor stopwatches [start | toggle ID | lap ID | reset ID]";

void print(ToolSession& session, const SharedStopwatches& value) {
    // One moment serves the whole list, so running stopwatches are measured against the same
    // instant.
    const Date now = Date::now();
    nlohmann::json list = nlohmann::json::array();
    std::string text;
    for (const auto& stopwatch : value.stopwatches) {
        const std::string state = stopwatch.isRunning() ? "running" : "paused";
        const std::string elapsed = SharedStopwatch::format(stopwatch.elapsed(now), Precision::hundredths);
        nlohmann::json laps = nlohmann::json::array();
        std::string lapText;
        for (const auto& lap : stopwatch.numberedLaps()) {
            const std::string length = SharedStopwatch::format(lap.length, Precision::hundredths);
            laps.push_back({{"number", lap.number}, {"length", length}});
            lapText += "\n  lap " + std::to_string(lap.number) + "\t" + length;
        }
        // The JSON carries the same formatted times as the text, to the hundredth, not numbers of
        // seconds.
        list.push_back({{"id", stopwatch.id.uuidString()}, {"state", state}, {"text", elapsed}, {"laps", laps}});
        text += stopwatch.id.uuidString() + "\t" + state + "\t" + elapsed + lapText + "\n";
    }
    session.print({{"stopwatches", list}}, text.empty() ? "no stopwatches\n" : text);
}

}  // namespace

// Turns the arguments into an ID and a change, applies the change within the document, then shows
// the list. With no arguments it goes straight to showing.
int stopwatchesCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    auto document = openToolDocument<SharedStopwatches>(session, SharedStopwatches::documentName);
    if (!arguments.empty()) {
        // Both stay empty until the arguments make sense. An unknown verb leaves `change` empty
        // and a malformed ID leaves `id` empty, so one test below catches either.
        std::function<void(SharedStopwatch&, Date)> change;
        std::optional<platform::UUID> id;
        const std::string& verb = arguments[0];
        if (verb == "start" && arguments.size() == 1) {
            // A start is a toggle under a fresh random ID, which is why it takes no ID from the
            // user.
            id = platform::UUID::random();
            change = [](SharedStopwatch& s, Date now) { s.toggle(now); };
        } else if (arguments.size() == 2 && (id = toolIdentifier(arguments[1]))) {
            if (verb == "toggle") change = [](SharedStopwatch& s, Date now) { s.toggle(now); };
            if (verb == "lap") change = [](SharedStopwatch& s, Date now) { s.lap(now); };
            if (verb == "reset") change = [](SharedStopwatch& s, Date) { s.reset(); };
        }
        if (!change || !id) return session.fail(stopwatchesUsage, exitUsage);
        // Only `start` makes a stopwatch; the other verbs name one there is.
        bool known = verb == "start";
        // A lap needs the stopwatch running and a reset needs it paused;
        // either would change nothing otherwise, which is said.
        bool idle = false;
        // Whether the stopwatch exists and whether the verb applies are judged inside the change,
        // on the very value being changed. The answers come out through `known` and `idle`.
        const auto failed = changeToolDocument<SharedStopwatches>(session, *document, [&](SharedStopwatches& value) {
            known = known || std::any_of(value.stopwatches.begin(), value.stopwatches.end(),
                                         [&](const SharedStopwatch& stored) { return stored.id == *id; });
            // Leaves the value as it is; the message for an unknown ID waits until the change has
            // returned.
            if (!known) return;
            const Date now = Date::now();
            value.change(*id, [&](SharedStopwatch& stopwatch) {
                // A toggle fits either state, so it is never idle.
                idle = (verb == "lap" && !stopwatch.isRunning()) || (verb == "reset" && stopwatch.isRunning());
                if (!idle) change(stopwatch, now);
            });
        });
        // A failed change comes first, as `known` and `idle` tell something only once the change
        // has gone through.
        if (failed) return *failed;
        // The second argument is there to be named: only `start` comes without one, and it counts
        // as known from the outset.
        if (!known) return session.fail("no stopwatch " + arguments[1], exitFailure);
        if (idle)
            return session.fail(
                "cannot " + verb + " stopwatch " + arguments[1] + ": it is " + (verb == "lap" ? "paused" : "running"),
                exitFailure);
    }
    // After a change the whole list is shown, not just the stopwatch that changed.
    return showToolDocument<SharedStopwatches>(session, *document,
                                               [&](const SharedStopwatches& value) { print(session, value); });
}

}  // namespace pellucor::kit
