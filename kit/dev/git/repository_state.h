#pragma once

// What reading one working copy gave: its status, the operation in progress
// (merge, rebase, …) or why reading failed, as the interface shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/git/repository_status.h"
#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class RepositoryOperationCase : std::uint8_t { merging, rebasing, cherryPicking, reverting, bisecting, applying };

class RepositoryOperation : public RawValueEnum<RepositoryOperation, RepositoryOperationCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum RepositoryOperationCase;
    static constexpr auto rawValues = rawValueTable<RepositoryOperationCase>({
        {merging, "merging"},
        {rebasing, "rebasing"},
        {cherryPicking, "cherryPicking"},
        {reverting, "reverting"},
        {bisecting, "bisecting"},
        {applying, "applying"},
    });

    // "Merging", "Rebasing", "Cherry-picking", "Reverting", "Bisecting",
    // "Applying patches".
    std::string_view title() const;
};

struct RepositoryProblem {
    enum class Kind { failed, noGit, missing, noAccess, notRepository, timedOut };

    Kind kind = Kind::failed;
    // The sentence shown for `failed`, and for `noGit` why a git that is
    // there did not start; empty for the others.
    std::string message;

    static RepositoryProblem failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static RepositoryProblem of(Kind kind) { return {kind, {}}; }

    // "Can’t read", "Git isn’t installed", "Not found", "No access",
    // "Not a repository", "Too slow to read".
    std::string_view title() const;
    // The message when there is one, else the title.
    std::string sentence() const { return message.empty() ? std::string(title()) : message; }
    std::string_view caseName() const;
    friend bool operator==(const RepositoryProblem&, const RepositoryProblem&) = default;
};

struct RepositoryState {
    std::optional<RepositoryStatus> status;
    std::optional<RepositoryOperation> operation;
    std::optional<RepositoryProblem> problem;
    bool read = false;
    // The working copy's git folder, so the next read need not ask git.
    std::optional<std::string> gitFolder;

    static RepositoryState failure(RepositoryProblem problem) { return {{}, {}, std::move(problem), true, {}}; }
    friend bool operator==(const RepositoryState&, const RepositoryState&) = default;
};

}  // namespace pellucor::kit
