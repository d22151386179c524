// `pellucor timers [add SECONDS [TITLE] | pause ID | resume ID | restart ID |
// extend ID SECONDS | shorten ID SECONDS | remove ID]`: the shared timers,
// changed as one of the maker's applications changes them. Like them, every
// run marks the timers that have ended finished and removes standalone ones
// an hour past their end, and a watch does so as each timer ends.

#include <cmath>

#include "kit/timers/shared_timers.h"
#include "kit/tool/document_tool.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/run_loop.h"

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

// Cut to the longest, a timer would run shorter than asked without a word.
const std::string longestText = "a timer runs at most " + std::to_string(std::lround(longest / 3600)) + " hours (" +
                                std::to_string(std::lround(longest)) + " seconds)";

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
                (timer.label ? "\t" + outsideField(*timer.label) : std::string()) + "\n";
    }
    session.print({{"timers", list}}, text.empty() ? "no timers\n" : text);
}

// Due timers finished and stale standalone ones removed; true when
// anything changed.
bool tidyTimers(SharedTimers& value, Date now) {
    const bool finished = !value.finishDue(now, SharedTimers::currentApp()).empty();
    return value.pruneStandalone(now) || finished;
}

// One update when the stored timers need tidying, none otherwise (a plain
// look makes no file).
SharedDocumentOutcome tidyStored(SharedDocument<SharedTimers>& document) {
    SharedTimers probe = document.value();
    if (!tidyTimers(probe, Date::now())) return SharedDocumentOutcome::unchanged();
    return document.update([](SharedTimers& value) { tidyTimers(value, Date::now()); });
}

// A look tidies the stored timers. A tidying the store refuses (a revision
// at its end, a file at its size bound) leaves the document readable: the
// look shows the timers tidied in memory and says once why the tidying was
// not kept. Returns that refusal, if any.
std::string lookAtTimers(ToolSession& session, SharedDocument<SharedTimers>& document, SharedTimers& shown) {
    const auto outcome = tidyStored(document);
    tellSetAside(session, document);
    shown = document.value();
    if (!outcome.isRefused()) return {};
    tidyTimers(shown, Date::now());
    session.fail(outcome.refusal(), 0);
    return outcome.refusal();
}

// With --watch: tidies as each timer ends or goes stale, and prints what
// changed, until interrupted. `said` is a refusal the look has said already.
int watchTimers(ToolSession& session, SharedDocument<SharedTimers>& document, std::string said) {
    // A tidying the store refused is tried again a second later, not at once.
    constexpr double retry = 1;
    constexpr double lateness = 0.05;
    constexpr double tolerance = 0.2;
    platform::Timer tidying;
    // A refusal is said once, and again only when it changes: the retries
    // would repeat it every second.
    std::function<void()> schedule = [&] {
        tidying.invalidate();
        const Date now = Date::now();
        const auto next = document.value().nextChange(now);
        if (!next) return;
        const Date when = *next > now ? *next + lateness : now + retry;
        tidying = platform::RunLoop::main().at(when, tolerance, [&] {
            const auto outcome = tidyStored(document);
            tellSetAside(session, document);
            if (outcome.refusal() != said && outcome.isRefused()) session.fail(outcome.refusal(), exitFailure);
            said = outcome.refusal();
            schedule();
        });
    };
    document.onChange = [&](const SharedTimers&, const SharedTimers& value) {
        tellSetAside(session, document);
        print(session, value);
        schedule();
    };
    schedule();
    session.watch();
    document.onChange = nullptr;
    tidying.invalidate();
    return 0;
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
    // A change tidies in its own update, which re-reads the stored timers.
    SharedTimers shown;
    std::string refused;
    if (arguments.empty()) {
        refused = lookAtTimers(session, *document, shown);
    } else {
        const std::string& verb = arguments[0];
        bool applied = false;
        if (verb == "add" && (arguments.size() == 2 || arguments.size() == 3)) {
            auto seconds = toolSeconds(arguments[1]);
            if (!seconds) return session.fail(timersUsage, exitUsage);
            if (std::round(*seconds) > longest) return session.fail(longestText, exitUsage);
            std::optional<std::string> label;
            if (arguments.size() == 3) label = arguments[2];
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                const Date now = Date::now();
                tidyTimers(value, now);
                applied = value.addStandalone(label, *seconds, now, std::nullopt, longest).has_value();
            });
            if (failed) return *failed;
            if (!applied) return session.fail("no room for another timer", exitFailure);
        } else if (verb == "remove" && arguments.size() == 2) {
            auto id = toolIdentifier(arguments[1]);
            if (!id) return session.fail(timersUsage, exitUsage);
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                tidyTimers(value, Date::now());
                applied = value.timer(*id) != nullptr;
                value.remove(*id);
            });
            if (failed) return *failed;
            if (!applied) return session.fail("no timer " + arguments[1], exitFailure);
        } else {
            auto change = changeFor(arguments);
            auto id = arguments.size() >= 2 ? toolIdentifier(arguments[1]) : std::nullopt;
            if (!change || !id) return session.fail(timersUsage, exitUsage);
            bool pastLongest = false;
            const auto failed = changeToolDocument<SharedTimers>(session, *document, [&](SharedTimers& value) {
                const Date now = Date::now();
                tidyTimers(value, now);
                applied = value.modify(*id, [&](SharedTimer& timer) {
                    pastLongest = verb == "extend" &&
                                  timer.remainingSeconds(now) + std::round(*toolSeconds(arguments[2])) > longest;
                    return !pastLongest && (*change)(timer, now);
                });
            });
            if (failed) return *failed;
            if (pastLongest)
                return session.fail("cannot extend timer " + arguments[1] + ": " + longestText, exitFailure);
            if (!applied) return session.fail("cannot " + verb + " timer " + arguments[1], exitFailure);
        }
    }
    if (auto failed = unreadableToolDocument(session, *document)) return *failed;
    print(session, arguments.empty() ? shown : document->value());
    if (!session.options.watch) return 0;
    return watchTimers(session, *document, refused);
}

}  // namespace pellucor::kit
