#pragma once

// The most pressing thing about one working copy, in one verdict with its
// line of text, symbol name and two flags. Pure logic.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/git/repository_state.h"

namespace pellucor::kit {

struct RepositoryStanding {
    // In order of precedence.
    enum class Kind {
        operation,
        conflicts,
        changes,
        diverged,
        behind,
        ahead,
        detached,
        gone,
        unpublished,
        noCommits,
        committed,
        upToDate,
    };

    Kind kind = Kind::upToDate;
    // operation only.
    std::optional<RepositoryOperation> operation;
    // The count of conflicts, changes or commits; for diverged, ahead.
    std::int64_t count = 0;
    // diverged only.
    std::int64_t behind = 0;

    RepositoryStanding(const RepositoryStatus& status, std::optional<RepositoryOperation> operation);
    // None for a state with a problem or without a status.
    static std::optional<RepositoryStanding> of(const RepositoryState& state);

    // `remote` names where a gone upstream was; none when it was a local
    // branch. Counts are grouped as `locale` writes them (ICU's default
    // locale when none).
    std::string text(const std::optional<std::string>& remote, const char* locale = nullptr) const;
    std::string_view symbol() const;
    std::string_view caseName() const;
    bool isSettled() const { return kind == Kind::committed || kind == Kind::upToDate; }
    bool needsAttention() const { return kind == Kind::operation || kind == Kind::conflicts; }
    friend bool operator==(const RepositoryStanding&, const RepositoryStanding&) = default;

  private:
    RepositoryStanding() = default;
};

}  // namespace pellucor::kit
