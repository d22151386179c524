#pragma once

// One git working copy's status: its branch, how it stands against its
// upstream and the changed paths, as the status parser builds it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class RepositoryChangeKindCase : std::uint8_t { modified, added, deleted, renamed, untracked, conflicted };

class RepositoryChangeKind : public RawValueEnum<RepositoryChangeKind, RepositoryChangeKindCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum RepositoryChangeKindCase;
    static constexpr auto rawValues = rawValueTable<RepositoryChangeKindCase>({
        {modified, "modified"},
        {added, "added"},
        {deleted, "deleted"},
        {renamed, "renamed"},
        {untracked, "untracked"},
        {conflicted, "conflicted"},
    });

    // "Modified", … "New", "Conflict".
    std::string_view title() const;
    // "M", "A", "D", "R", "U", "!".
    std::string_view letter() const;
};

struct RepositoryChange {
    enum class Staging { none, partly, fully };

    std::string path;
    RepositoryChangeKind kind = RepositoryChangeKind::modified;
    Staging staging = Staging::none;
    // The path before a move or copy git detected.
    std::optional<std::string> original;

    bool isFolder() const { return path.ends_with('/'); }
    // The last path component, a folder's trailing "/" dropped.
    std::string name() const;
    friend bool operator==(const RepositoryChange&, const RepositoryChange&) = default;
};

struct RepositoryStatus {
    std::optional<std::string> branch;  // none while HEAD is detached
    std::optional<std::string> head;    // none before the first commit
    std::optional<std::string> upstream;
    std::int64_t ahead = 0;
    std::int64_t behind = 0;
    // git gave the counts, which it does only while the upstream exists.
    bool compared = false;
    // Conflicts first, at most `RepositoryStatusParser::changeLimit` in all.
    std::vector<RepositoryChange> changes;
    std::int64_t changeCount = 0;
    std::int64_t untrackedCount = 0;
    std::int64_t conflictCount = 0;
    // Filled by the reader only when it needs them.
    std::vector<std::string> remotes;
    // The reader listed them: none listed then means there is none.
    bool remotesListed = false;

    std::optional<std::string> shortHead() const;
    std::string branchLabel() const;
    bool upstreamGone() const { return upstream && !compared; }
    // The remote the upstream lives on; none for an upstream that is a local
    // branch (any upstream no listed remote starts, once they were listed;
    // else one without "/"). Without an upstream: "origin" when there is one or no remote
    // at all, else the first remote.
    std::optional<std::string> remoteName() const;
    friend bool operator==(const RepositoryStatus&, const RepositoryStatus&) = default;
};

}  // namespace pellucor::kit
