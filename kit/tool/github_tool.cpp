// `pellucor github [--gh PATH] [prs|runs|contributions]`: the three GitHub
// monitors through gh (the one at PATH, else the first one found), once or
// watched.

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "kit/dev/github/github_actions_monitor.h"
#include "kit/dev/github/github_actions_reader.h"
#include "kit/dev/github/github_contributions_monitor.h"
#include "kit/dev/github/github_contributions_reader.h"
#include "kit/dev/github/github_pulls_monitor.h"
#include "kit/dev/github/github_pulls_reader.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "kit/tool/tool_words.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// The gh time-out, the runner's stop after it, and a margin.
constexpr double readAllowance = GitHubCLI::timeout + 5;

// Titles, names, branches, logins and what gh said come from outside: each
// goes through `outsideField` where it goes into a line.

Json stateJson(const GitHubAccountState& state) {
    // The describe functions assign this object first and add their own keys after it. Assigned
    // later, it would wipe what they had added.
    return {{"state", std::string(state.caseName())}, {"text", state.sentence()}};
}

// No date gives an empty string, so callers can append the result without a test of their own.
std::string checkedText(const std::optional<platform::Date>& checked) {
    return checked ? "  checked " + checked->iso8601() + "\n" : "";
}

// Like the other describe functions, starts its JSON section afresh and appends to the text shared
// by all sections.
void describePulls(const GitHubPullsMonitor& monitor, Json& json, std::string& text) {
    json = stateJson(*monitor.state);
    json["login"] = optionalJson(*monitor.login);
    json["partial"] = *monitor.partial;
    text += "pull requests: " + outsideField(monitor.state->sentence()) + "\n";
    if (*monitor.login) text += "  signed in as " + outsideField(**monitor.login) + "\n";
    // Writes one list under two keys: "reviews" gets the entries and "reviewsTotal" the count. The
    // total is the monitor's own figure, not the number of entries, so the two can differ. A null
    // title drops only the heading from the text; the JSON keys are written in any case.
    auto list = [&](const char* title, const char* key, const std::vector<GitHubPullRequest>& pulls,
                    std::int64_t total) {
        Json entries = Json::array();
        if (title) text += std::string("  ") + title + " (" + std::to_string(total) + ")\n";
        for (const auto& pull : pulls) {
            entries.push_back(
                {{"reference", pull.reference()},
                 {"title", pull.title},
                 {"url", pull.url},
                 {"author", optionalJson(pull.author)},
                 {"updated", pull.updated.iso8601()},
                 {"draft", pull.isDraft},
                 {"checks", std::string(GitHubPullRequest::caseName(pull.checks))},
                 {"decision",
                  pull.decision ? Json(std::string(GitHubPullRequest::caseName(*pull.decision))) : Json(nullptr)}});
            // The text leaves out what has nothing to tell, such as checks of `none` or a missing
            // decision, along with the spaces before it. The JSON has a key for each of them in
            // every entry.
            text += "    " + outsideField(pull.shortReference()) + "  " + outsideField(pull.title) +
                    (pull.author ? "  by " + outsideField(*pull.author) : "") + (pull.isDraft ? "  draft" : "") +
                    (pull.checks != GitHubPullRequest::Checks::none
                         ? "  checks " + std::string(GitHubPullRequest::caseName(pull.checks))
                         : "") +
                    (pull.decision ? "  " + std::string(GitHubPullRequest::caseName(*pull.decision)) : "") + "\n";
        }
        json[key] = entries;
        json[std::string(key) + "Total"] = total;
    };
    // Counts only from an answer: without one there are none to give.
    const bool answered = monitor.state->is(GitHubAccountState::Kind::ready) || *monitor.checked ||
                          *monitor.reviewTotal || *monitor.mineTotal;
    // The same `answered` decides both headings, so they appear or stay away together. An old
    // answer is enough: a state that is no longer ready still gets its headings if a check time or
    // a total is there.
    list(answered ? "review requests" : nullptr, "reviews", *monitor.reviews, *monitor.reviewTotal);
    list(answered ? "yours" : nullptr, "mine", *monitor.mine, *monitor.mineTotal);
    if (*monitor.partial) text += "  some of the answer is missing\n";
    text += checkedText(*monitor.checked);
}

// The text names a run by `repositoryName()`, while the JSON carries the `repository` field itself
// along with the id and the address.
void describeRuns(const GitHubActionsMonitor& monitor, Json& json, std::string& text) {
    json = stateJson(*monitor.state);
    json["repositories"] = *monitor.repositories;
    json["partial"] = *monitor.partial;
    text += "workflow runs: " + outsideField(monitor.state->sentence()) + "\n";
    // With no repositories the line is left out of the text, but the JSON has the empty list.
    if (!monitor.repositories->empty()) {
        text += "  repositories:";
        for (const auto& name : *monitor.repositories)
            text += " " + outsideField(name);
        text += "\n";
    }
    Json runs = Json::array();
    for (const auto& run : *monitor.runs) {
        runs.push_back({{"id", run.id},
                        {"repository", run.repository},
                        {"workflow", run.workflow},
                        {"title", run.title},
                        {"branch", run.branch},
                        {"status", std::string(run.status.rawValue())},
                        {"url", run.url},
                        {"started", run.started.iso8601()},
                        {"updated", run.updated.iso8601()},
                        {"actor", optionalJson(run.actor)}});
        // An empty title or branch takes its separator with it, so the line has no gap or dangling
        // "on".
        text += "    " + std::string(run.status.label()) + "  " + outsideField(run.repositoryName()) + "  " +
                outsideField(run.workflow) + (run.title.empty() ? "" : "  " + outsideField(run.title)) +
                (run.branch.empty() ? "" : "  on " + outsideField(run.branch)) +
                (run.actor ? "  by " + outsideField(*run.actor) : "") + "\n";
    }
    json["runs"] = runs;
    if (*monitor.partial) text += "  some repositories could not be read\n";
    text += checkedText(*monitor.checked);
}

// Without a calendar the JSON holds the state alone: "total", the streaks and the other keys are
// absent rather than zero, so a reader of it must test for them.
void describeContributions(const GitHubContributionsMonitor& monitor, Json& json, std::string& text) {
    json = stateJson(*monitor.state);
    text += "contributions: " + outsideField(monitor.state->sentence()) + "\n";
    if (const auto& calendar = *monitor.contributions) {
        json["login"] = calendar->login;
        json["profile"] = optionalJson(calendar->profile);
        json["total"] = calendar->total;
        json["currentStreak"] = calendar->currentStreak();
        json["longestStreak"] = calendar->longestStreak();
        json["latestWeek"] = calendar->latestWeekTotal();
        json["weeks"] = calendar->weeks.size();
        text += "  " + outsideField(calendar->login) + ": " + std::to_string(calendar->total) +
                " in the last year, streak " + countedWords(calendar->currentStreak(), "day", "days") + " (longest " +
                std::to_string(calendar->longestStreak()) + "), this week " +
                std::to_string(calendar->latestWeekTotal()) + "\n";
        // The calendar comes as columns of seven days, but a terminal prints line by line, so the
        // grid is turned: each column adds one character to each of the seven rows. A day without
        // a value adds a blank, which keeps the rows aligned. Levels index the string, so they
        // must stay within 0 to 4: level 0 is a blank, 2 is ":" and 4 is "#".
        std::string rows[7];
        for (const auto& column : calendar->columns(20))
            for (size_t weekday = 0; weekday < 7; ++weekday)
                rows[weekday] += column[weekday] ? " .:*#"[*column[weekday]] : ' ';
        for (const auto& row : rows)
            text += "  " + row + "\n";
    }
    text += checkedText(*monitor.checked);
}

}  // namespace

// Makes a monitor only for each section asked for, starts them, waits for all to finish a reading
// and prints them together. Exit codes tell a wrong word, a time-out and a run where nothing was
// ready from a good one.
int githubCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const char* usage = "usage: pellucor github [--gh PATH] [prs|runs|contributions]…";
    GitHubCLISetup setup;
    std::vector<std::string> sections;
    // A name is looked up on PATH as a shell would (its absolute folders
    // only); a path is taken as it is.
    if (const auto gh = session.options.value("gh")) {
        // `getenv` gives null when PATH is unset, and a string can't be made from null, hence the
        // empty one in its place.
        const char* path = std::getenv("PATH");
        // With --gh gh-beta the name is searched for in the PATH folders; with --gh ./gh the slash
        // makes that path the only candidate. Without the option `setup` keeps its default
        // candidates.
        setup.candidates = gh->find('/') == std::string::npos ? DevTool::searchPathCandidates(path ? path : "", *gh)
                                                              : std::vector<std::string>{*gh};
    }
    for (const auto& argument : arguments) {
        if (argument != "prs" && argument != "runs" && argument != "contributions")
            return session.fail(usage, exitUsage);
        // A section asked for twice prints once.
        if (std::find(sections.begin(), sections.end(), argument) == sections.end()) sections.push_back(argument);
    }
    // Has to be filled before `wants` is first asked, or a call without words would make no
    // monitor. The sections print in the order of this list, so "runs prs" puts the runs first.
    if (sections.empty()) sections = {"prs", "runs", "contributions"};
    auto wants = [&](const char* name) { return std::find(sections.begin(), sections.end(), name) != sections.end(); };

    // A null pointer stands for a section that was not asked for. `print` uses them without a
    // test, as it goes by `sections`, from which they were made.
    std::shared_ptr<GitHubPullsMonitor> pulls;
    std::shared_ptr<GitHubActionsMonitor> actions;
    std::shared_ptr<GitHubContributionsMonitor> contributions;
    bool contributionsRead = false;
    if (wants("prs")) pulls = GitHubPullsMonitor::make([setup] { return GitHubPullsReader::read(setup); });
    if (wants("runs"))
        actions = GitHubActionsMonitor::make(
            [setup](const auto& picked, const auto& found) { return GitHubActionsReader::read(picked, found, setup); });
    if (wants("contributions")) {
        contributions = GitHubContributionsMonitor::make([setup] { return GitHubContributionsReader::read(setup); });
        // Set before `setWanted` starts the monitor, so that the first look can't pass unnoticed
        // and leave `complete` waiting until the time-out.
        contributions->onLook = [&] { contributionsRead = true; };
    }
    // Pulls and runs are done once their state is no longer unknown and no refresh is under way.
    // The contributions go by their look instead: one must have ended in `onLook` and none be
    // running. A section not asked for counts as done.
    auto complete = [&] {
        return (!pulls || (!pulls->state->is(GitHubAccountState::Kind::unknown) && !*pulls->refreshing)) &&
               (!actions || (!actions->state->is(GitHubAccountState::Kind::unknown) && !*actions->refreshing)) &&
               (!contributions || (contributionsRead && !contributions->isLooking()));
    };
    auto print = [&] {
        Json json = Json::object();
        std::string text;
        for (const auto& section : sections) {
            Json part;
            if (section == "prs") describePulls(*pulls, part, text);
            if (section == "runs") describeRuns(*actions, part, text);
            if (section == "contributions") describeContributions(*contributions, part, text);
            json[section] = part;
        }
        session.print(json, text);
    };
    if (pulls) pulls->setWanted("pellucor", true);
    if (actions) actions->setWanted("pellucor", true);
    if (contributions) contributions->setWanted("pellucor", true);
    // The monitors are all started before this one wait, so the allowance covers them together and
    // is not multiplied by the sections.
    if (!session.runUntil(complete, 2 * readAllowance)) return session.fail("gh did not answer in time", exitFailure);
    print();
    if (!session.options.watch) {
        // A failure when no section asked for could be read (no gh, signed
        // out, offline), though each says why.
        const auto ready = [](const auto& monitor) {
            // The null test makes a section that was not asked for count as not ready, so it can't
            // turn a failure into a success.
            return monitor && monitor->state->is(GitHubAccountState::Kind::ready);
        };
        return ready(pulls) || ready(actions) || ready(contributions) ? 0 : exitFailure;
    }
    // A reading changes several values at once: one print after them all.
    bool pending = false;
    // The subscriptions call this before a value changes, so printing at once would show the old
    // one. The print is put off to the main loop instead. If `checked` and `state` change in the
    // same turn, the first call queues a print and sets `pending`, and the second returns at once.
    auto schedule = [&] {
        if (std::exchange(pending, true)) return;
        platform::RunLoop::main().async([&] {
            // Cleared before printing, so a change from here on queues a print of its own.
            pending = false;
            if (complete()) print();
        });
    };
    // Holds the subscriptions until the function returns; they have to last through `watch` for
    // changes to be printed.
    std::vector<platform::Subscription> subscriptions;
    if (pulls) {
        subscriptions.push_back(pulls->checked.subscribeWillChange(schedule));
        subscriptions.push_back(pulls->state.subscribeWillChange(schedule));
    }
    if (actions) {
        subscriptions.push_back(actions->checked.subscribeWillChange(schedule));
        subscriptions.push_back(actions->state.subscribeWillChange(schedule));
    }
    // Replaces the handler set before the first reading, so it has to set the flag as well as
    // queue the print.
    if (contributions)
        contributions->onLook = [&] {
            contributionsRead = true;
            schedule();
        };
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
