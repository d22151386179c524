/*
 * Reads workflow runs by calling gh and turns its JSON into one reading. The repositories come
 * from the valid picks, else from a list found earlier, else from a discovery call. Several
 * threads then fetch the runs of each repository into a slot of its own, and after all have
 * joined, the slots are decoded, merged and cut to the limit. Malformed JSON is signalled inside
 * the decoders by an exception and leaves them as an empty optional, which read counts as a
 * failure.
 */
#include "kit/dev/github/github_actions_reader.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "kit/dev/github/github_answer.h"
#include "platform/calendar/url.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
using Answer = GitHubAnswer;

// How many gh processes one reading runs at the same time.
constexpr std::size_t parallelCalls = 8;

// Spelled out as ASCII ranges so that the result doesn't depend on the locale, as std::isalnum
// would.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// "." and ".." consist of allowed characters but are refused, because as path segments they would
// point to a different path.
bool isValidPiece(std::string_view piece) {
    if (piece.empty() || piece.size() > GitHubActionsReader::nameLimit || piece == "." || piece == "..") return false;
    return std::all_of(piece.begin(), piece.end(), isNameCharacter);
}

// The list's elements, each required to be an object: a null element makes
// these answers unreadable.
const Json& requireList(const Json& value) {
    if (!value.is_array()) throw Answer::Unreadable{};
    for (const auto& element : value)
        if (!element.is_object()) throw Answer::Unreadable{};
    return value;
}

// The values are thrown away: the calls are made for the exception raised when a field has the
// wrong type. One such run makes the whole answer unreadable.
void checkRun(const Json& run) {
    Answer::requireObject(run);
    Answer::integer(run, "id");
    for (const char* key : {"name", "display_title", "head_branch", "status", "conclusion", "html_url", "created_at",
                            "updated_at", "run_started_at"})
        Answer::text(run, key);
    if (const Json* actor = Answer::object(run, "actor")) Answer::text(*actor, "login");
    if (const Json* repository = Answer::object(run, "repository")) Answer::text(*repository, "full_name");
}

std::optional<platform::Date> dateOf(const Json& run, const char* key) {
    auto text = Answer::text(run, key);
    return text ? Answer::date(*text, false) : std::nullopt;
}

// One slot per repository, at the same index as in the list. A slot left empty means that no
// process result came back for it.
struct Answers {
    std::mutex lock;
    std::vector<std::optional<DevToolRun>> runs;
};

GitHubActionsReading stateOnly(GitHubAccountState state, std::vector<std::string> repositories = {}) {
    return {std::move(state), {}, std::move(repositories), false};
}

}  // namespace

// Requires exactly one slash with a valid piece on each side: "a/b" passes, while "ab", "/b" and
// "a/b/c" don't.
bool GitHubActionsReader::isValidRepository(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) return false;
    return isValidPiece(text.substr(0, slash)) && isValidPiece(text.substr(slash + 1));
}

std::string GitHubActionsReader::runsPath(const std::string& repository) {
    return "repos/" + repository + "/actions/runs?per_page=" + std::to_string(runsPerRepository);
}

// An empty optional means the answer couldn't be read; an empty list means it could, but no
// repository qualified. The caller reports the first as a failure and the second as ready.
std::optional<std::vector<std::string>> GitHubActionsReader::recentRepositories(std::string_view bytes,
                                                                                platform::Date now, std::size_t limit) {
    auto answer = Answer::parse(bytes);
    if (!answer) return std::nullopt;
    try {
        std::vector<std::string> kept;
        for (const auto& repository : requireList(*answer)) {
            auto name = Answer::text(repository, "full_name");
            auto pushed = Answer::text(repository, "pushed_at");
            const bool archived = Answer::boolean(repository, "archived").value_or(false);
            const bool disabled = Answer::boolean(repository, "disabled").value_or(false);
            if (!name || !isValidRepository(*name) || archived || disabled || !pushed) continue;
            auto date = Answer::date(*pushed, false);
            // A push dated after now gives a negative age and so stays within the window.
            if (!date || now - *date > recentWindow) continue;
            // The loop goes on after the limit is reached, so a malformed entry further down still
            // makes the answer unreadable.
            if (kept.size() < limit) kept.push_back(std::move(*name));
        }
        return kept;
    } catch (const Answer::Unreadable&) {
        return std::nullopt;
    }
}

std::optional<std::vector<GitHubWorkflowRun>> GitHubActionsReader::decodeRuns(std::string_view bytes) {
    auto answer = Answer::parse(bytes);
    if (!answer) return std::nullopt;
    try {
        Answer::requireObject(*answer);
        const Json* list = Answer::list(*answer, "workflow_runs");
        if (!list) return std::nullopt;
        // All runs are checked before any is converted, because the conversion below stops at the
        // limit and would never look at the rest.
        for (const auto& run : requireList(*list))
            checkRun(run);
        // The newest first, as many as were asked for: an answer may hold more.
        std::vector<GitHubWorkflowRun> runs;
        for (const auto& run : *list) {
            if (runs.size() >= static_cast<std::size_t>(runsPerRepository)) break;
            // A run that can't be converted is left out and doesn't use up a place under the
            // limit.
            if (auto converted = workflowRun(run)) runs.push_back(std::move(*converted));
        }
        return runs;
    } catch (const Answer::Unreadable&) {
        return std::nullopt;
    }
}

// The function-level try covers the whole body, so a malformed field anywhere yields no run
// instead of an exception for the caller.
std::optional<GitHubWorkflowRun> GitHubActionsReader::workflowRun(const Json& run) try {
    Answer::requireObject(run);
    auto id = Answer::integer(run, "id");
    if (!id) return std::nullopt;
    auto page = Answer::text(run, "html_url");
    if (!page) return std::nullopt;
    auto url = Answer::httpsPage(*page);
    if (!url) return std::nullopt;
    GitHubWorkflowRun converted;
    converted.id = *id;
    const Json* repository = Answer::object(run, "repository");
    // An empty name names nothing: the page's path says which repository.
    if (auto name = repository ? Answer::text(*repository, "full_name") : std::nullopt; name && !name->empty()) {
        converted.repository = std::move(*name);
    } else {
        // Takes the first two non-empty segments of the page's path: "/octo/site/actions/runs/7"
        // gives "octo" and "site", hence "octo/site". Doubled or leading slashes are skipped, and
        // fewer than two segments mean the run can't be assigned to a repository.
        std::vector<std::string> pieces;
        const std::string& path = url->path();
        size_t start = 0;
        while (start <= path.size() && pieces.size() < 2) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start) pieces.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        if (pieces.size() < 2) return std::nullopt;
        converted.repository = pieces[0] + "/" + pieces[1];
    }
    // Missing dates fall back in a chain: the start to the creation, the update to the start, and
    // the creation to the distant past. A run with no dates thus sorts behind the dated ones of
    // its group.
    const platform::Date created = dateOf(run, "created_at").value_or(platform::Date::distantPast());
    converted.started = dateOf(run, "run_started_at").value_or(created);
    converted.updated = dateOf(run, "updated_at").value_or(converted.started);
    converted.workflow = Answer::text(run, "name").value_or("Workflow");
    converted.title = Answer::text(run, "display_title").value_or("");
    converted.branch = Answer::text(run, "head_branch").value_or("");
    if (const Json* actor = Answer::object(run, "actor")) converted.actor = Answer::text(*actor, "login");
    converted.status = GitHubWorkflowRun::Status::from(Answer::text(run, "status"), Answer::text(run, "conclusion"));
    converted.url = url->absoluteString();
    return converted;
} catch (const Answer::Unreadable&) {
    return std::nullopt;
}

// Keeps the first run of each id, then puts the active ones, latest start first, ahead of the
// finished ones, latest update first. The cut comes last, so finished runs go first: with 3
// active, 5 finished and a limit of 6, the 3 active and the 3 most recently updated finished ones
// remain.
std::vector<GitHubWorkflowRun> GitHubActionsReader::merge(std::vector<GitHubWorkflowRun> runs, std::size_t limit) {
    std::set<std::int64_t> seen;
    std::vector<GitHubWorkflowRun> active, finished;
    for (auto& run : runs) {
        if (!seen.insert(run.id).second) continue;
        (run.status.isActive() ? active : finished).push_back(std::move(run));
    }
    std::stable_sort(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.started > b.started; });
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return a.updated > b.updated; });
    active.insert(active.end(), std::make_move_iterator(finished.begin()), std::make_move_iterator(finished.end()));
    if (active.size() > limit) active.resize(limit);
    return active;
}

GitHubActionsReading GitHubActionsReader::read(const std::vector<std::string>& picked,
                                               const std::optional<std::vector<std::string>>& found,
                                               const GitHubCLISetup& setup) {
    auto gh = GitHubCLI::locate(setup);
    if (!gh) return stateOnly(GitHubAccountState::noCLI());
    const auto environment = GitHubCLI::environment(setup);

    std::vector<std::string> list;
    // Invalid picks are dropped silently. If none is left, the reading goes on as if nothing had
    // been picked.
    std::copy_if(picked.begin(), picked.end(), std::back_inserter(list), isValidRepository);
    if (list.empty() && found) {
        // A list kept from before is checked like a pick: it reaches a path.
        std::copy_if(found->begin(), found->end(), std::back_inserter(list), isValidRepository);
    } else if (list.empty()) {
        auto call = GitHubCLI::callAt(*gh, {"api", "-H", mediaType, repositoriesPath}, environment, setup.timeout);
        if (auto* state = std::get_if<GitHubAccountState>(&call)) return stateOnly(*state);
        const auto& run = std::get<DevToolRun>(call);
        if (!run.succeeded()) return stateOnly(GitHubCLI::classify(run.status, run.errors, run.timedOut));
        auto recent = recentRepositories(run.output, platform::Date::now(), repositoryLimit);
        // The process itself succeeded here, so status 0 is passed along with its error text to
        // have the unreadable output classified.
        if (!recent) return stateOnly(GitHubCLI::classify(0, run.errors, false));
        list = std::move(*recent);
    }
    // Having no repositories to ask about is a valid answer, not a failure.
    if (list.empty()) return stateOnly(GitHubAccountState::ready());

    Answers answers;
    answers.runs.resize(list.size());
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        // Each thread takes the next unclaimed index from the shared counter, so no repository is
        // read twice. With 3 repositories the indices 0, 1 and 2 are handed out, and a thread that
        // gets 3 or more stops.
        for (std::size_t index = next++; index < list.size(); index = next++) {
            auto run = DevTool::run(*gh, {"api", "-H", mediaType, runsPath(list[index])}, environment, std::nullopt,
                                    setup.timeout);
            // The lock is taken only once the process has finished; holding it during the call
            // would make the threads run one after another.
            std::lock_guard guard(answers.lock);
            answers.runs[index] = std::move(run);
        }
    };
    // Fewer threads than asked for only slow the read; with none at all it
    // runs here.
    std::vector<std::thread> workers;
    // Two repositories start at most two threads, twenty at most eight.
    for (std::size_t count = 0; count < std::min(list.size(), parallelCalls); ++count) {
        auto worker = platform::startThread(work);
        if (!worker) break;
        workers.push_back(std::move(*worker));
    }
    if (workers.empty()) work();
    // All threads must end before read goes on or returns, because the work refers to its local
    // variables.
    for (auto& worker : workers)
        worker.join();

    std::lock_guard guard(answers.lock);
    std::vector<GitHubWorkflowRun> collected;
    std::size_t successes = 0;
    // Points into a slot, which stays valid because the vector isn't changed after this.
    const DevToolRun* firstFailure = nullptr;
    for (const auto& slot : answers.runs) {
        if (!slot) continue;
        std::optional<std::vector<GitHubWorkflowRun>> runs;
        // A process that succeeded but whose output can't be decoded leaves this empty and counts
        // as a failure too.
        if (slot->succeeded()) runs = decodeRuns(slot->output);
        if (!runs) {
            if (!firstFailure) firstFailure = &*slot;
            continue;
        }
        ++successes;
        collected.insert(collected.end(), std::make_move_iterator(runs->begin()), std::make_move_iterator(runs->end()));
    }
    // One readable answer is enough for a ready reading. If 1 of 3 processes failed, the runs of
    // the other two are returned and the reading is marked as partial.
    if (successes > 0)
        return {GitHubAccountState::ready(), merge(std::move(collected), runLimit), list, firstFailure != nullptr};
    // With no success, the failure that comes first in list order, not in time, gives the state,
    // so the outcome doesn't depend on which thread finished first.
    if (firstFailure)
        return stateOnly(GitHubCLI::classify(firstFailure->status, firstFailure->errors, firstFailure->timedOut), list);
    // Not one gh process started: a failure, not an empty success.
    return stateOnly(GitHubAccountState::failed(GitHubCLI::couldNotStart), list);
}

}  // namespace pellucor::kit
