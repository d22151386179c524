/*
 * Derives the short texts shown for a status and its changes: a path's last component, a label for
 * HEAD and the name of the remote to mention. Each is worked out from the stored fields on every
 * call, and nothing is cached.
 */
#include "kit/dev/git/repository_status.h"

#include <algorithm>

namespace pellucor::kit {

namespace {

struct ChangeKindColumns {
    std::string_view title;
    std::string_view letter;
};

constexpr ChangeKindColumns changeKindColumns[] = {
    {"Modified", "M"}, {"Added", "A"}, {"Deleted", "D"}, {"Renamed", "R"}, {"New", "U"}, {"Conflict", "!"},
};

}  // namespace

std::string_view RepositoryChangeKind::title() const { return changeKindColumns[ordinal()].title; }
std::string_view RepositoryChangeKind::letter() const { return changeKindColumns[ordinal()].letter; }

std::string RepositoryChange::name() const {
    std::string_view trimmed = path;
    if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    while (trimmed.size() > 1 && trimmed.ends_with('/'))
        trimmed.remove_suffix(1);
    // For "src/lib/" the trimmed path is "src/lib", the last slash is at 3 and the name is "lib".
    auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos || trimmed.size() == 1) return std::string(trimmed);
    return std::string(trimmed.substr(slash + 1));
}

std::optional<std::string> RepositoryStatus::shortHead() const {
    if (!head) return std::nullopt;
    return head->substr(0, 7);
}

std::string RepositoryStatus::branchLabel() const {
    if (branch) return *branch;
    if (auto shortened = shortHead()) return *shortened;
    return "HEAD";
}

std::optional<std::string> RepositoryStatus::remoteName() const {
    if (upstream) {
        // The longest remote whose name the upstream starts with, when the
        // remotes are known: remote names may hold "/" too.
        std::optional<std::string> best;
        // The added "/" keeps "origin" from matching "origin2/main". With remotes "a" and "a/b",
        // the upstream "a/b/main" matches both and the longer "a/b" wins.
        for (const auto& remote : remotes)
            if (upstream->starts_with(remote + "/") && (!best || remote.size() > best->size())) best = remote;
        if (best) return best;
        // An upstream without a remote part is a local branch: no remote.
        auto slash = upstream->find('/');
        // Guessing from the text is left for when no remotes are known and none were asked for;
        // then "origin/main" gives "origin".
        if (remotesListed || !remotes.empty() || slash == std::string::npos) return std::nullopt;
        size_t start = upstream->find_first_not_of('/');
        if (start != std::string::npos) return upstream->substr(start, upstream->find('/', start) - start);
    }
    // Reached without an upstream, or with one made of slashes alone.
    if (remotes.empty() || std::find(remotes.begin(), remotes.end(), "origin") != remotes.end()) return "origin";
    return remotes.front();
}

}  // namespace pellucor::kit
