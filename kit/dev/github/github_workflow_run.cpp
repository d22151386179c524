/*
 * Turns the service's status and conclusion texts into the single status a run carries, and that
 * status into its stored text and its label. Two tables drive this: one is indexed by the enum
 * value, the other is searched from the top by conclusion text. A status text that says the run
 * has not finished is tried before the conclusion, and whatever matches nothing still gets a
 * status.
 */
#include "kit/dev/github/github_workflow_run.h"

#include <array>

#include "kit/dev/github/github_answer.h"

namespace pellucor::kit {

namespace {

struct StatusRow {
    GitHubWorkflowRun::Status::Value value;
    std::string_view raw;
    std::string_view label;
};

// Row order must match the enum in the header, because rawValue() and label() index by value:
// passed is 3, so it must be the fourth row. fromRawValue() searches by text instead.
constexpr std::array<StatusRow, 8> statusRows = {{
    {GitHubWorkflowRun::Status::queued, "queued", "Queued"},
    {GitHubWorkflowRun::Status::running, "running", "Running"},
    {GitHubWorkflowRun::Status::waiting, "waiting", "Waiting"},
    {GitHubWorkflowRun::Status::passed, "passed", "Passed"},
    {GitHubWorkflowRun::Status::failed, "failed", "Failed"},
    {GitHubWorkflowRun::Status::cancelled, "cancelled", "Cancelled"},
    {GitHubWorkflowRun::Status::skipped, "skipped", "Skipped"},
    {GitHubWorkflowRun::Status::actionRequired, "actionRequired", "Needs approval"},
}};

// Conclusions that decide a run's status whatever its status text, in the
// order the table tries them.
struct ConclusionRow {
    std::string_view conclusion;
    GitHubWorkflowRun::Status::Value value;
};

constexpr std::array<ConclusionRow, 10> conclusionRows = {{
    {"success", GitHubWorkflowRun::Status::passed},
    {"failure", GitHubWorkflowRun::Status::failed},
    {"timed_out", GitHubWorkflowRun::Status::failed},
    {"startup_failure", GitHubWorkflowRun::Status::failed},
    {"cancelled", GitHubWorkflowRun::Status::cancelled},
    {"action_required", GitHubWorkflowRun::Status::actionRequired},
    {"skipped", GitHubWorkflowRun::Status::skipped},
    {"neutral", GitHubWorkflowRun::Status::skipped},
    {"stale", GitHubWorkflowRun::Status::skipped},
}};

}  // namespace

std::optional<GitHubWorkflowRun::Status> GitHubWorkflowRun::Status::fromRawValue(std::string_view text) {
    for (const auto& row : statusRows)
        if (row.raw == text) return Status(row.value);
    return std::nullopt;
}

GitHubWorkflowRun::Status GitHubWorkflowRun::Status::from(const std::optional<std::string>& status,
                                                          const std::optional<std::string>& conclusion) {
    // An unfinished status wins over any conclusion, so "pending" with "success" gives queued.
    if (status == "in_progress") return running;
    if (status == "queued" || status == "requested" || status == "pending") return queued;
    if (status == "waiting") return waiting;
    // The match is exact, case included: "completed" with "Success" finds no row and ends as
    // skipped below. The emptiness check keeps a blank row from matching an empty conclusion.
    if (conclusion)
        for (const auto& row : conclusionRows)
            if (!row.conclusion.empty() && row.conclusion == *conclusion) return row.value;
    if (status == "completed") return skipped;
    // Unknown texts, or none at all, count as queued, which isActive() reports as under way.
    return queued;
}

std::string_view GitHubWorkflowRun::Status::rawValue() const { return statusRows[value_].raw; }

std::string_view GitHubWorkflowRun::Status::label() const { return statusRows[value_].label; }

std::string GitHubWorkflowRun::repositoryName() const { return GitHubAnswer::lastPiece(repository); }

// Fields are compared by hand, so a new one takes part only once it is added here.
bool operator==(const GitHubWorkflowRun& a, const GitHubWorkflowRun& b) {
    return a.id == b.id && a.repository == b.repository && a.workflow == b.workflow && a.title == b.title &&
           a.branch == b.branch && a.status == b.status && a.url == b.url && a.started == b.started &&
           a.updated == b.updated && a.actor == b.actor;
}

}  // namespace pellucor::kit
