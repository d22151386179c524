// `pellucor git PATH…`: the repositories monitor on the given working copies.

#include <algorithm>
#include <filesystem>

#include "kit/dev/git/repositories_monitor.h"
#include "kit/dev/git/repository_standing.h"
#include "kit/tool/outside_field.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "kit/tool/tool_words.h"
#include "kit/tool/working_folder.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

// Replaces `json` whole but only appends to `text`, so one text can gather several repositories
// while each gets its own JSON object. A state with a problem ends after the problem is written,
// and its JSON then has none of the standing, branch or change keys.
void describe(const std::string& path, const RepositoryState& state, Json& json, std::string& text) {
    json = {{"path", path}};
    text += outsideField(path) + "\n";
    if (state.problem) {
        json["problem"] = {{"kind", std::string(state.problem->caseName())}, {"text", state.problem->sentence()}};
        text += "  problem: " + outsideField(state.problem->sentence()) + "\n";
        return;
    }
    // Past the early return the status is read without a test, so a state without a problem has to
    // carry a status.
    const RepositoryStatus& status = *state.status;
    const RepositoryStanding standing(status, state.operation);
    const std::string standingText = standing.text(status.remoteName());
    json["standing"] = {
        {"kind", std::string(standing.caseName())}, {"text", standingText}, {"symbol", std::string(standing.symbol())}};
    json["branch"] = optionalJson(status.branch);
    json["head"] = optionalJson(status.head);
    json["upstream"] = optionalJson(status.upstream);
    json["ahead"] = status.ahead;
    json["behind"] = status.behind;
    json["compared"] = status.compared;
    json["changes"] = status.changeCount;
    json["untracked"] = status.untrackedCount;
    json["conflicts"] = status.conflictCount;
    json["operation"] = state.operation ? Json(std::string(state.operation->rawValue())) : Json(nullptr);
    Json changes = Json::array();
    for (const auto& change : status.changes)
        changes.push_back({{"path", change.path}, {"kind", change.kind.rawValue()}});
    json["changed"] = changes;

    text += "  standing: " + outsideField(standingText) + "\n";
    text += "  branch: " + outsideField(status.branchLabel()) + "\n";
    // The two counts are printed only for an upstream that was compared. Otherwise the line ends
    // in "gone", since an ahead 0, behind 0 would read as up to date.
    if (status.upstream)
        text +=
            "  upstream: " + outsideField(*status.upstream) +
            (status.compared ? ", ahead " + std::to_string(status.ahead) + ", behind " + std::to_string(status.behind)
                             : ", gone") +
            "\n";
    text += "  changes: " + std::to_string(status.changeCount) + " (" + std::to_string(status.untrackedCount) +
            " new, " + countedWords(status.conflictCount, "conflict", "conflicts") + ")\n";
    // With a `changeCount` of 250 and 200 entries in `changes`, the loop writes 200 lines and the
    // line after it reads "and 50 more".
    for (const auto& change : status.changes)
        text += "    " + std::string(change.kind.letter()) + " " + outsideField(change.path) + "\n";
    // The reader lists so many changes at most; the count is of them all.
    if (status.changeCount > static_cast<std::int64_t>(status.changes.size()))
        text += "    and " + std::to_string(status.changeCount - static_cast<std::int64_t>(status.changes.size())) +
                " more\n";
    if (state.operation) text += "  operation: " + std::string(state.operation->title()) + "\n";
}

}  // namespace

// Makes the paths absolute and unique, has one monitor read them all, waits until each has an
// answer, then prints. With --watch it goes on printing until `watch` returns.
int gitCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    if (arguments.empty()) return session.fail("usage: pellucor git PATH…", exitUsage);
    std::vector<std::string> paths;
    for (const auto& argument : arguments) {
        auto absolute = againstWorkingFolder(argument);
        if (!absolute) return session.fail(absolute.error(), exitFailure);
        std::string path = std::move(*absolute);
        // Cut before the search for duplicates, so that "/work/app/" and "/work/app" count as one.
        // The size test keeps "/" itself from becoming an empty path.
        while (path.size() > 1 && path.ends_with('/'))
            path.pop_back();
        // A working copy given twice is one working copy.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    auto monitor = RepositoriesMonitor::make([] { return RepositoryReader::findGit(); });
    // `print` looks each path up with `at`, which needs an entry to be there, so it may run only
    // when this holds. A path still being read counts as unfinished even if it has an older state.
    auto complete = [&] {
        for (const auto& path : paths)
            if (!monitor->states->contains(path) || monitor->isReading(path)) return false;
        return true;
    };
    auto print = [&] {
        Json repositories = Json::array();
        std::string text;
        for (const auto& path : paths) {
            Json json;
            describe(path, monitor->states->at(path), json, text);
            repositories.push_back(std::move(json));
        }
        session.print({{"repositories", repositories}}, text);
    };
    monitor->setWanted(paths, "pellucor");
    // The allowance grows with the number of paths: three paths get six times the sum of one
    // status time-out and three short ones.
    if (!session.runUntil(complete, 2 * (RepositoryReader::statusTimeout + 3 * RepositoryReader::shortTimeout) *
                                        static_cast<double>(paths.size())))
        return session.fail("git did not answer in time", exitFailure);
    print();
    // One readable repository is enough for exit code 0, even if the others have problems; their
    // text and JSON still tell which.
    if (!session.options.watch) {
        // As git fails on a folder it cannot read: a failure when none could be.
        const bool noneRead = std::all_of(paths.begin(), paths.end(),
                                          [&](const auto& path) { return monitor->states->at(path).problem; });
        return noneRead ? exitFailure : 0;
    }
    // The first call only clears the flag, as the states were printed just above. Later calls
    // print the full list again, and only when no path is still being read, so a half-finished
    // round shows nothing.
    bool first = true;
    auto subscription = monitor->states.subscribe([&](const auto&) {
        if (!std::exchange(first, false) && complete()) print();
    });
    session.watch();
    return 0;
}

}  // namespace pellucor::kit
