#pragma once

// Reads one git working copy with the git tool into a `RepositoryState`, finds
// git, and finds a working copy's top folder. Every call runs git and blocks
// while it runs: the repositories monitor calls these on its git queue,
// never on the main thread.
//
// git runs with a fixed configuration of its own: no system configuration,
// a file system monitor that a repository's own configuration cannot turn
// on, no transport (a partial clone's fetch of what a read lacks would start
// what the repository names), the filter drivers it defines given empty
// commands, and no look inside a submodule's files (a submodule reads as
// changed only when it is at another commit than the one recorded), so
// reading a folder never makes git run a program it names. The drivers are
// listed again only when a file the listing was read from has changed
// (`FilterDriverListings`), so a read of an unchanged repository is one git.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/git/repository_state.h"

namespace pellucor::kit {

// Where git is looked for.
struct GitSearch {
    // Tried first, in order.
    std::vector<std::string> candidates;
    // Asked for the developer folder; none skips it.
    std::optional<std::string> developerFolderQuery;
    // Below which "/usr/bin/git" is tried, after the query's answer.
    std::vector<std::string> developerFolders;
    // Tried after those: the Linux places.
    std::vector<std::string> fallbacks;
    // Tried last, in order (each folder's "git"); normally our PATH.
    std::vector<std::string> searchPath;

    // The macOS places first, then Debian's: /opt/homebrew/bin/git,
    // /usr/local/bin/git, git below the developer folders, /usr/bin/git,
    // then every folder of PATH.
    static GitSearch standard();
};

struct RepositoryReader {
    RepositoryReader() = delete;

    static constexpr double statusTimeout = 15;
    static constexpr double shortTimeout = 5;

    static std::optional<std::string> findGit(const GitSearch& search = GitSearch::standard());
    // The environment every git run gets (made once).
    static const DevTool::Environment& environment();
    // The arguments before every git command: the fixed configuration.
    static std::vector<std::string> gitArguments(const std::string& path, std::vector<std::string> command);

    static RepositoryState read(const std::string& path, const std::string& git,
                                const std::optional<std::string>& knownGitFolder = std::nullopt);
    static std::optional<RepositoryOperation> operation(const std::function<bool(const std::string&)>& exists);
    // Why git did not start: no git, saying why when it is there.
    static RepositoryProblem startProblem(const platform::OSError& error);
    static RepositoryProblem problem(const std::string& errors, bool timedOut);
    static std::optional<std::string> errorLine(const std::string& errors);
    static std::optional<std::string> topFolder(const std::string& path, const std::string& git);
    static std::string displayName(const std::string& path);
};

}  // namespace pellucor::kit
