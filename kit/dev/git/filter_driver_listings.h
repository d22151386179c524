#pragma once

// The filter drivers a repository's own configuration defines (its local and
// worktree files, includes followed), listed with git and kept for each
// repository with a stamp of everything the listing depends on: at each
// folder from the one read up to the top, its `.git` and any HEAD that would
// make a repository git finds first; a worktree's `commondir`; HEAD (for
// `onbranch` includes), the
// standard configuration files (where a new include would be written) and
// every file an include names, whatever its condition. A read lists again
// only when that stamp no longer holds, so an unchanged repository costs one
// git a read; a repository whose stamp cannot be trusted (a file written
// within a second, an include path git expands in ways of its own) is
// listed on every read.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/dev/git/configuration_stamp.h"
#include "kit/dev/git/repository_state.h"

namespace pellucor::kit {

// Each driver's name, with those of its keys that would run something or
// make it required ("clean", "process", "required").
using FilterDrivers = std::map<std::string, std::set<std::string>>;

struct FilterDriverListing {
    FilterDrivers drivers;
    // The git folder, when the listing learnt it.
    std::optional<std::string> gitFolder;
    // Why git could not find the repository or list them; nothing else
    // holds then.
    std::optional<RepositoryProblem> problem;
};

class FilterDriverListings {
  public:
    // The most repositories kept; the one kept longest goes first.
    static constexpr std::size_t capacity = 1024;

    // The one the reader uses.
    static FilterDriverListings& shared();

    // The drivers of the repository at `path`, listed with `git` unless a
    // kept listing still holds.
    FilterDriverListing drivers(const std::string& git, const std::string& path);

  private:
    struct Kept {
        ConfigurationStamp stamp;
        FilterDrivers drivers;
        std::string gitFolder;
    };

    void keep(const std::string& path, Kept kept);

    std::mutex mutex_;
    std::map<std::string, Kept> kept_;
    std::vector<std::string> order_;
};

}  // namespace pellucor::kit
