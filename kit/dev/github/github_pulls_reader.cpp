/*
 * Fetches two searches in one gh GraphQL call, the reviews asked of the user and the user's own
 * pull requests, and turns them into a reading. `read` passes the output to `decode`, which sends
 * each search through `readSearch`; there a node is checked for types, converted by `pullRequest`
 * and placed by `keep`. A wrong type makes the whole answer unreadable, while a node that lacks a
 * needed member is left out. Totals are settled last, from the reported count and the usable
 * nodes.
 */
#include "kit/dev/github/github_pulls_reader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/dev/github/github_answer.h"
#include "platform/calendar/url.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;
using Answer = GitHubAnswer;

// Error counts as failing and expected as pending. An absent state or one not named here gives
// `none`.
GitHubPullRequest::Checks checksOf(const std::optional<std::string>& state) {
    if (!state) return GitHubPullRequest::Checks::none;
    if (*state == "SUCCESS") return GitHubPullRequest::Checks::passing;
    if (*state == "FAILURE" || *state == "ERROR") return GitHubPullRequest::Checks::failing;
    if (*state == "PENDING" || *state == "EXPECTED") return GitHubPullRequest::Checks::pending;
    return GitHubPullRequest::Checks::none;
}

// The state of the last commit's check rollup, null commit nodes left out.
std::optional<std::string> rollupState(const Json& node) {
    const Json* commits = Answer::object(node, "commits");
    if (!commits) return std::nullopt;
    const Json* nodes = Answer::list(*commits, "nodes");
    if (!nodes) return std::nullopt;
    const Json* last = nullptr;
    // Runs to the end of the list, so the last commit that isn't null wins: for A, B, null it is
    // B.
    for (const auto& element : *nodes)
        if (const Json* commitNode = Answer::objectElement(element)) last = commitNode;
    if (!last) return std::nullopt;
    const Json* commit = Answer::object(*last, "commit");
    if (!commit) return std::nullopt;
    const Json* rollup = Answer::object(*commit, "statusCheckRollup");
    if (!rollup) return std::nullopt;
    return Answer::text(*rollup, "state");
}

// Every member of a node, checked for its type, whether or not it is used,
// so that a mismatch anywhere makes the answer unreadable.
void checkNode(const Json& node) {
    Answer::integer(node, "number");
    Answer::text(node, "title");
    Answer::text(node, "url");
    Answer::text(node, "updatedAt");
    Answer::boolean(node, "isDraft");
    Answer::text(node, "reviewDecision");
    if (const Json* repository = Answer::object(node, "repository")) Answer::text(*repository, "nameWithOwner");
    if (const Json* author = Answer::object(node, "author")) Answer::text(*author, "login");
    // This looks at the state of one commit, the last; the loop below covers the earlier ones too.
    rollupState(node);
    if (const Json* commits = Answer::object(node, "commits"))
        if (const Json* nodes = Answer::list(*commits, "nodes"))
            for (const auto& element : *nodes)
                if (const Json* commitNode = Answer::objectElement(element))
                    if (const Json* commit = Answer::object(*commitNode, "commit"))
                        if (const Json* rollup = Answer::object(*commit, "statusCheckRollup"))
                            Answer::text(*rollup, "state");
}

// What one search yields while its nodes are read, before its total is settled by `totalOf`.
struct Search {
    // The newest of the usable nodes, newest first, as many as a list holds.
    std::vector<GitHubPullRequest> list;
    // The count the answer reports, absent when it gave none.
    std::optional<std::int64_t> count;
    // Nodes that became a pull request, including those `keep` then turned away or pushed out.
    std::int64_t usable = 0;
};

// Into its place in a list kept newest first and to its bound as it is read
// (an answer may hold far more nodes than were asked for); a pull request
// dated like one already kept goes after it, as in the answer.
void keep(std::vector<GitHubPullRequest>& list, GitHubPullRequest pull) {
    // Finds the first entry strictly older than the new one, which puts equal dates behind those
    // already there. With a bound of 3 and entries dated 9, 7, 5, a new 7 lands before the 5 and
    // the 5 drops off.
    const auto place =
        std::upper_bound(list.begin(), list.end(), pull,
                         [](const GitHubPullRequest& a, const GitHubPullRequest& b) { return a.updated > b.updated; });
    // A full list whose entries are all at least as new has no room for this one, so it isn't
    // inserted at all.
    if (list.size() >= GitHubPullsReader::listLimit && place == list.end()) return;
    list.insert(place, std::move(pull));
    // One insertion exceeds the bound by one at most, so removing the last and oldest entry
    // restores it.
    if (list.size() > GitHubPullsReader::listLimit) list.pop_back();
}

Search readSearch(const Json& search) {
    Search read;
    read.count = Answer::integer(search, "issueCount");
    if (const Json* nodes = Answer::list(search, "nodes")) {
        for (const auto& element : *nodes) {
            const Json* node = Answer::objectElement(element);
            // Must come before the conversion, and outside it: `pullRequest` catches `Unreadable`
            // itself, so a wrong type found there would just lose the node instead of failing the
            // answer.
            if (node) checkNode(*node);
            if (auto pull = GitHubPullsReader::pullRequest(node)) {
                // Counted before `keep`, which may not retain the pull request.
                ++read.usable;
                keep(read.list, std::move(*pull));
            }
        }
    }
    return read;
}

// Every usable node counts, those past the list's bound too.
std::int64_t totalOf(const Search& search) {
    // The larger of the two wins, so the total is never below the nodes seen: a count of 50 with
    // 20 usable gives 50, a count of 3 with 5 usable gives 5, and no count with 5 usable gives 5.
    return search.count && *search.count >= search.usable ? *search.count : search.usable;
}

}  // namespace

// The two searches ask for different members: the author comes with `review`, the decision and
// check state with `mine`. To the reader an unasked member is simply absent, so entries from
// `review` normally show no checks and no decision.
const std::string& GitHubPullsReader::queryArgument() {
    static const std::string text =
        "query=query {\n"
        "  viewer { login }\n"
        "  review: search(query: \"is:pr is:open archived:false review-requested:@me sort:updated-desc\", type: "
        "ISSUE, first: 20) {\n"
        "    issueCount\n"
        "    nodes { ... on PullRequest { number title url updatedAt isDraft repository { nameWithOwner } author { "
        "login } } }\n"
        "  }\n"
        "  mine: search(query: \"is:pr is:open archived:false author:@me sort:updated-desc\", type: ISSUE, first: "
        "20) {\n"
        "    issueCount\n"
        "    nodes { ... on PullRequest { number title url updatedAt isDraft reviewDecision repository { "
        "nameWithOwner }\n"
        "      commits(last: 1) { nodes { commit { statusCheckRollup { state } } } } } }\n"
        "  }\n"
        "}";
    return text;
}

std::vector<std::string> GitHubPullsReader::arguments() { return {"api", "graphql", "-f", queryArgument()}; }

GitHubPullsReading GitHubPullsReader::read(const GitHubCLISetup& setup) {
    auto call = GitHubCLI::call(arguments(), setup);
    // A state in place of a run leaves nothing to decode, so it becomes a reading without lists.
    if (auto* state = std::get_if<GitHubAccountState>(&call)) return GitHubPullsReading::empty(*state);
    const auto& run = std::get<DevToolRun>(call);
    // A complete answer counts even after an error status or a time-out.
    if (auto reading = decode(run.output)) return std::move(*reading);
    return GitHubPullsReading::empty(GitHubCLI::classify(run.status, run.errors, run.timedOut));
}

std::optional<GitHubPullsReading> GitHubPullsReader::decode(std::string_view bytes) {
    auto answer = Answer::parse(bytes);
    if (!answer) return std::nullopt;
    try {
        Answer::requireObject(*answer);
        std::size_t problems = 0;
        if (const Json* errors = Answer::list(*answer, "errors")) {
            for (const auto& element : *errors)
                if (const Json* problem = Answer::objectElement(element)) Answer::text(*problem, "message");
            // Null elements count as problems too. Errors alone don't reject the answer: if both
            // searches are there, the reading is ready and marked partial.
            problems = errors->size();
        }
        const Json* data = Answer::object(*answer, "data");
        if (!data) return std::nullopt;
        const Json* viewer = Answer::object(*data, "viewer");
        // The login may be missing without costing the reading.
        std::optional<std::string> login = viewer ? Answer::text(*viewer, "login") : std::nullopt;
        const Json* review = Answer::object(*data, "review");
        const Json* mine = Answer::object(*data, "mine");
        // Both searches are required, since a ready reading replaces both lists in the monitor and
        // a missing one would look like an empty list.
        if (!review || !mine) return std::nullopt;
        Search reviews = readSearch(*review);
        Search own = readSearch(*mine);
        // The totals are taken before the lists are moved out, and rest on `count` and `usable`,
        // not on the bounded list.
        const auto reviewTotal = totalOf(reviews);
        const auto mineTotal = totalOf(own);
        return GitHubPullsReading(GitHubAccountState::ready(), std::move(login), std::move(reviews.list),
                                  std::move(own.list), reviewTotal, mineTotal, problems > 0);
    } catch (const Answer::Unreadable&) {
        return std::nullopt;
    }
}

// The function-level try turns a wrong type into no result, so a direct caller sees no exception
// for it. A null node or one that isn't an object gives none as well.
std::optional<GitHubPullRequest> GitHubPullsReader::pullRequest(const Json* node) try {
    if (!node || !node->is_object()) return std::nullopt;
    auto number = Answer::integer(*node, "number");
    auto title = Answer::text(*node, "title");
    auto url = Answer::text(*node, "url");
    const Json* repository = Answer::object(*node, "repository");
    auto name = repository ? Answer::text(*repository, "nameWithOwner") : std::nullopt;
    // Number, title, address and repository name are required; the members read further down have
    // a fallback or may stay absent.
    if (!number || !title || !url || !name) return std::nullopt;
    auto parsed = Answer::httpsPage(*url);
    if (!parsed) return std::nullopt;
    GitHubPullRequest pull;
    // Stores the parsed address written out again, not the text from the answer.
    pull.url = parsed->absoluteString();
    pull.number = *number;
    pull.title = std::move(*title);
    pull.repository = std::move(*name);
    if (const Json* author = Answer::object(*node, "author")) pull.author = Answer::text(*author, "login");
    if (auto updated = Answer::text(*node, "updatedAt"))
        pull.updated = Answer::date(*updated, true).value_or(platform::Date::distantPast());
    pull.isDraft = Answer::boolean(*node, "isDraft").value_or(false);
    pull.checks = checksOf(rollupState(*node));
    // A decision other than these two, or none, leaves the field empty.
    if (auto decision = Answer::text(*node, "reviewDecision")) {
        if (*decision == "APPROVED") pull.decision = GitHubPullRequest::Decision::approved;
        if (*decision == "CHANGES_REQUESTED") pull.decision = GitHubPullRequest::Decision::changesRequested;
    }
    return pull;
} catch (const Answer::Unreadable&) {
    return std::nullopt;
}

}  // namespace pellucor::kit
