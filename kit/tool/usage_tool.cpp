// `pellucor usage`: the AI usage engine's snapshot for every installed tool,
// read from the files of the home folder that HOME names; --watch follows it
// as the logs grow.

#include <algorithm>

#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "kit/usage/engine/ai_usage_engine.h"
#include "kit/usage/model/ai_usage_tool_summary.h"
#include "kit/usage/model/ai_usage_words.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
using platform::Date;

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
Json optionalDate(const std::optional<Date>& date) { return date ? Json(date->iso8601()) : Json(nullptr); }

// The trailing underscores exist because `short` and `long` are C++ keywords; the JSON names drop
// them. The return after the switch answers for a value outside the enumerators.
std::string_view windowName(AIUsageToolSummary::Row::Window window) {
    switch (window) {
        case AIUsageToolSummary::Row::Window::short_:
            return "short";
        case AIUsageToolSummary::Row::Window::long_:
            return "long";
        case AIUsageToolSummary::Row::Window::other:
            return "other";
    }
    return "other";
}

// Why the tokens are not known, as JSON says it beside their null.
std::string_view unreadName(AIUsageUnread reason) {
    switch (reason) {
        case AIUsageUnread::storeBusy:
            return "storeBusy";
        case AIUsageUnread::storeNotAFile:
            return "storeNotAFile";
        case AIUsageUnread::walNotAFile:
            return "walNotAFile";
        case AIUsageUnread::shmNotAFile:
            return "shmNotAFile";
        case AIUsageUnread::journalNotAFile:
            return "journalNotAFile";
        case AIUsageUnread::storeNotPermitted:
            return "storeNotPermitted";
        case AIUsageUnread::walNotPermitted:
            return "walNotPermitted";
        case AIUsageUnread::shmNotPermitted:
            return "shmNotPermitted";
        case AIUsageUnread::journalNotPermitted:
            return "journalNotPermitted";
        case AIUsageUnread::storeOtherShape:
            return "storeOtherShape";
        case AIUsageUnread::storeUnreadable:
            return "storeUnreadable";
    }
    // Reached only by a value that matches no case, which is then reported as the general
    // "storeUnreadable".
    return "storeUnreadable";
}

// The level as the text says it; JSON keeps its case name.
std::string_view levelWords(AIUsageLevel level) {
    if (level == AIUsageLevel::nearlyGone) return "nearly gone";
    return level.caseName();
}

// The checks go from the broadest state to the narrowest: a missing script matters only once
// connected, and the time last seen is told only when the script is there. A connection with no
// sighting yet reads just "connected".
std::string statusLineText(const AIUsageStatusLineState& state) {
    if (!state.connected) return "not connected";
    if (state.scriptMissing) return "connected, script missing";
    return "connected" + (state.seen ? ", last seen " + AIUsageWords::age(*state.seen, Date::now()) : "");
}

// Fills both forms of one tool in a single pass. `json` is replaced, so the caller hands in a
// fresh one for each tool, while `text` is appended to and gathers the tools one after another.
void describe(AIUsageTool tool, const AIUsageSnapshot& snapshot, Date now, Json& json, std::string& text) {
    const AIUsageToolSummary summary(tool, snapshot, now);
    json = {{"tool", std::string(tool.rawValue())},
            {"title", std::string(tool.title())},
            {"plan", optionalText(summary.plan)},
            {"freshness", optionalText(summary.freshness)}};
    text += std::string(tool.title());
    if (summary.plan) text += " (" + *summary.plan + ")";
    if (summary.freshness) text += ", figures " + *summary.freshness;
    text += "\n";
    // Each row goes to both forms, but absent parts differ: JSON keeps the key with null, so its
    // shape stays fixed, while the text leaves the part out. A row reads "  TITLE: VALUE, nearly
    // gone. CAPTION", or "  TITLE: VALUE. CAPTION" without a level.
    Json rows = Json::array();
    for (const auto& row : summary.rows) {
        rows.push_back({{"window", std::string(windowName(row.window))},
                        {"title", row.title},
                        {"value", row.value},
                        {"fraction", row.fraction ? Json(*row.fraction) : Json(nullptr)},
                        {"level", row.level ? Json(std::string(row.level->caseName())) : Json(nullptr)},
                        {"resetsAt", optionalDate(row.resetsAt)},
                        {"caption", row.caption}});
        text += "  " + row.title + ": " + row.value;
        if (row.level) text += ", " + std::string(levelWords(*row.level));
        text += ". " + row.caption + "\n";
    }
    json["rows"] = rows;
    const auto report = snapshot.reports.find(tool);
    // Three outcomes are kept apart. Known tokens give an object, a failed read gives null with
    // its reason in "tokensUnread", and a tool with no report, or a report with neither, gets no
    // "tokens" key and no text line.
    if (report != snapshot.reports.end() && report->second.tokens) {
        const auto use = report->second.tokens->current(now);
        // Tokens were counted here, so a day without a figure of its own is shown as 0. That
        // differs from the unread branch below, where the count itself is unknown.
        const auto today = use.tokens(now).value_or(0);
        json["tokens"] = {{"today", today},
                          {"week", use.week},
                          {"window", use.window},
                          {"weekStart", use.weekStart.iso8601()},
                          {"lastUsed", optionalDate(use.lastUsed)}};
        text += "  Tokens: today " + AIUsageWords::tokens(today) + ", this week " + AIUsageWords::tokens(use.week);
        if (use.lastUsed) text += ", last used " + AIUsageWords::age(*use.lastUsed, now);
        text += "\n";
    } else if (report != snapshot.reports.end() && report->second.tokensUnread) {
        // Counted, and nothing known: not a zero.
        json["tokens"] = nullptr;
        json["tokensUnread"] = unreadName(*report->second.tokensUnread);
        text += "  Tokens: " + AIUsageWords::unread(*report->second.tokensUnread) + "\n";
    }
    // The status line state belongs to the snapshot as a whole and concerns this one tool, so the
    // other tools' objects have no "statusLine" key.
    if (tool == AIUsageTool::claude) {
        json["statusLine"] = {{"connected", snapshot.claudeStatusLine.connected},
                              {"scriptMissing", snapshot.claudeStatusLine.scriptMissing},
                              {"seen", optionalDate(snapshot.claudeStatusLine.seen)}};
        text += "  Status line: " + statusLineText(snapshot.claudeStatusLine) + "\n";
    }
}

void print(ToolSession& session, const AIUsageSnapshot& snapshot) {
    // Taken once and passed to each tool, so their summaries and token counts are worked out for
    // the same moment even if the loop crosses midnight.
    const Date now = Date::now();
    Json tools = Json::array();
    std::string text;
    for (const auto tool : snapshot.installed) {
        Json json;
        describe(tool, snapshot, now, json, text);
        tools.push_back(std::move(json));
    }
    // With nothing installed the loop leaves the text empty, so the text form says so in words;
    // the JSON form prints an empty "tools" array.
    if (snapshot.installed.empty()) text = "No AI coding tools found in the home folder\n";
    session.print({{"tools", tools}}, text);
}

}  // namespace

int usageCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (!arguments.empty()) return session.fail("usage: pellucor usage", exitUsage);
    const std::vector<AIUsageTool> tools(AIUsageTool::allCases().begin(), AIUsageTool::allCases().end());
    auto engine = AIUsageEngine::make({tools, "pellucor", "Pellucor"});
    // The demand is set before the wait below, which depends on the engine gathering its figures
    // while the main loop runs.
    engine->setDemand(AIUsageEngine::Demand{AIUsageEngine::Demand::Tokens::always, true}, "pellucor");
    // Printed once the limits were read, the tools counted and Codex's
    // app-server answered (or its exchange timed out).
    const auto complete = [&] { return engine->hasAllFigures(); };
    // A false result means only that 120 seconds passed: an interrupt or a failed output leaves by
    // exception, so neither is reported as slow files.
    if (!session.runUntil(complete, 120)) return session.fail("the usage files took too long to read", exitFailure);
    print(session, *engine->snapshot);
    if (!session.options.watch) return 0;
    // Lets the callback pass over its first delivery, as a snapshot has just been printed.
    // `std::exchange` gives true once and false from then on.
    bool first = true;
    // `first` is cleared before the engine is asked, so the first delivery is used up whatever the
    // engine's state. Later ones print only once it has looked everywhere, which keeps
    // half-gathered figures off the screen. The callback refers to locals, which stay alive while
    // `watch` blocks below.
    auto subscription = engine->snapshot.subscribe([&](const AIUsageSnapshot& snapshot) {
        // A change that comes while Codex is asked again shows at once.
        if (!std::exchange(first, false) && engine->hasLookedEverywhere()) print(session, snapshot);
    });
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
