#include "kit/dev/git/repository_reader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/git/filter_driver_listings.h"
#include "kit/dev/git/repository_status_parser.h"
#include "kit/shared/text_rules.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

namespace {

std::string trimmedNewlines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    size_t start = text.find_first_not_of("\r\n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

platform::Result<DevToolRun, platform::OSError> attemptGit(
    const std::string& git, const std::string& path, std::vector<std::string> command, double timeout,
    const DevTool::Environment& environment = RepositoryReader::environment()) {
    return DevTool::attempt(git, RepositoryReader::gitArguments(path, std::move(command)), environment, std::nullopt,
                            timeout);
}

std::optional<DevToolRun> runGit(const std::string& git, const std::string& path, std::vector<std::string> command,
                                 double timeout) {
    auto attempted = attemptGit(git, path, std::move(command), timeout);
    if (!attempted) return std::nullopt;
    return std::move(attempted).value();
}

// The settings that give every named filter driver empty commands (git
// runs nothing for one) and make it optional, each only where the
// repository set it (git matches every setting to its driver by a walk of
// all of them), in a private file that git is
// given as one include: thousands of drivers as variables of their own would
// pass what a process may be started with, and git would parse all of them
// again for each. Removed when it goes.
class FilterDriverSettings {
  public:
    explicit FilterDriverSettings(const FilterDrivers& drivers) {
        std::string text;
        for (const auto& [name, keys] : drivers) {
            if (keys.empty()) continue;
            // A name in quotes, its quotes and backslashes escaped; a line
            // break cannot be in one.
            text += "[filter \"";
            for (char c : name) {
                if (c == '"' || c == '\\') text += '\\';
                text += c;
            }
            text += "\"]\n";
            for (const auto& key : keys)
                text += "\t" + key + (key == "required" ? " = false\n" : " = \"\"\n");
        }
        // An absolute path: git takes no relative include from the command line.
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error || !folder.is_absolute()) folder = "/tmp";
        std::string pattern = (folder / "pellucor-git-XXXXXX").string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        path_ = pattern;
        if (!platform::writeAll(fd, text)) error_ = errno;
        if (::close(fd) != 0 && !error_) error_ = errno;
    }
    ~FilterDriverSettings() {
        if (path_) ::unlink(path_->c_str());
    }
    FilterDriverSettings(const FilterDriverSettings&) = delete;
    FilterDriverSettings& operator=(const FilterDriverSettings&) = delete;

    // Why the file could not be written; 0 when it was.
    int error() const { return error_; }
    // The reader's environment with the file included. Through
    // GIT_CONFIG_COUNT rather than -c, as a path may hold "=".
    DevTool::Environment environment() const {
        DevTool::Environment environment = RepositoryReader::environment();
        environment["GIT_CONFIG_COUNT"] = "1";
        environment["GIT_CONFIG_KEY_0"] = "include.path";
        environment["GIT_CONFIG_VALUE_0"] = path_.value_or("");
        return environment;
    }

  private:
    std::optional<std::string> path_;
    int error_ = 0;
};

std::vector<std::string> splitPath(const char* path) {
    std::vector<std::string> folders;
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

std::string withoutPrefix(std::string line, std::string_view prefix) {
    if (!line.starts_with(prefix)) return line;
    return trimmedSpacesAndTabs(std::string_view(line).substr(prefix.size()));
}

}  // namespace

GitSearch GitSearch::standard() {
    return {{"/opt/homebrew/bin/git", "/usr/local/bin/git"},
            "/usr/bin/xcode-select",
            {"/Library/Developer/CommandLineTools"},
            {"/usr/bin/git"},
            splitPath(std::getenv("PATH"))};
}

std::optional<std::string> RepositoryReader::findGit(const GitSearch& search) {
    if (auto found = DevTool::firstExecutable(search.candidates)) return found;
    std::vector<std::string> folders = search.developerFolders;
    if (search.developerFolderQuery) {
        auto answer = DevTool::run(*search.developerFolderQuery, {"-p"}, std::nullopt, std::nullopt, shortTimeout);
        if (answer && answer->succeeded()) {
            std::string folder = trimmedWhitespaceAndNewlines(answer->text());
            if (!folder.empty()) folders.insert(folders.begin(), folder);
        }
    }
    std::vector<std::string> below;
    for (const auto& folder : folders)
        below.push_back(folder + "/usr/bin/git");
    below.insert(below.end(), search.fallbacks.begin(), search.fallbacks.end());
    for (const auto& folder : search.searchPath)
        below.push_back(folder + "/git");
    return DevTool::firstExecutable(below);
}

const DevTool::Environment& RepositoryReader::environment() {
    static const DevTool::Environment made = DevTool::environment({
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_OPTIONAL_LOCKS", "0"},
        {"GIT_ASKPASS", ""},
        {"SSH_ASKPASS", ""},
        {"SSH_ASKPASS_REQUIRE", "never"},
        {"GCM_INTERACTIVE", "never"},
        {"GIT_PAGER", "cat"},
        {"GIT_EDITOR", ":"},
        {"LC_ALL", "C"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        // A partial clone fetches what a read needs and lacks, and a fetch
        // starts what the repository names (an upload-pack, an ssh command,
        // a credential helper, a remote helper or its alias). No transport
        // is allowed, above any protocol setting of the repository's: the
        // list holds one name no scheme can spell and no alias can be
        // called. A git that knows it also skips the fetch.
        {"GIT_ALLOW_PROTOCOL", "no transport"},
        {"GIT_NO_LAZY_FETCH", "1"},
        {"GIT_DIR", std::nullopt},
        {"GIT_WORK_TREE", std::nullopt},
        {"GIT_INDEX_FILE", std::nullopt},
        {"GIT_COMMON_DIR", std::nullopt},
        {"GIT_OBJECT_DIRECTORY", std::nullopt},
        {"GIT_ALTERNATE_OBJECT_DIRECTORIES", std::nullopt},
        {"GIT_NAMESPACE", std::nullopt},
        {"GIT_PREFIX", std::nullopt},
        {"GIT_CONFIG_PARAMETERS", std::nullopt},
        // `git config` reads only this file where `git status` reads the
        // repository's, so the driver listing would miss every driver.
        {"GIT_CONFIG", std::nullopt},
        {"GIT_CONFIG_COUNT", std::nullopt},
    });
    return made;
}

std::vector<std::string> RepositoryReader::gitArguments(const std::string& path, std::vector<std::string> command) {
    std::vector<std::string> arguments{"-c", "core.fsmonitor=false", "-C", path};
    arguments.insert(arguments.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return arguments;
}

RepositoryState RepositoryReader::read(const std::string& path, const std::string& git,
                                       const std::optional<std::string>& knownGitFolder) {
    if (DIR* folder = ::opendir(path.c_str())) {
        ::closedir(folder);
    } else {
        const int error = errno;
        return RepositoryState::failure(RepositoryProblem::of(
            error == EPERM || error == EACCES ? RepositoryProblem::Kind::noAccess : RepositoryProblem::Kind::missing));
    }
    // A filter driver the repository names would run on every changed
    // file's read: reading it must run nothing of its choosing.
    const auto listing = FilterDriverListings::shared().drivers(git, path);
    if (listing.problem) return RepositoryState::failure(*listing.problem);
    std::optional<FilterDriverSettings> settings;
    if (!listing.drivers.empty()) {
        settings.emplace(listing.drivers);
        if (settings->error())
            return RepositoryState::failure(
                RepositoryProblem::failed("Its filters couldn\u2019t be turned off for reading: " +
                                          std::string(std::strerror(settings->error()))));
    }
    // A submodule's own changes would be read by a git of its own, under the
    // submodule's configuration and its drivers, none of which this listing
    // sees: git stays out of the submodules' files, and a submodule reads as
    // changed when the commit it is at is not the one recorded. The flag, not
    // a setting, so no submodule's own "ignore" setting can bring it back.
    auto statusRun = attemptGit(git, path, {"status", "--porcelain=v2", "--branch", "-z", "--ignore-submodules=dirty"},
                                statusTimeout, settings ? settings->environment() : environment());
    if (!statusRun) return RepositoryState::failure(RepositoryReader::startProblem(statusRun.error()));
    if (!statusRun->succeeded()) return RepositoryState::failure(problem(statusRun->errors, statusRun->timedOut));
    RepositoryStatus status = RepositoryStatusParser::parse(statusRun->output);

    // The remotes tell an unpublished branch from a committed one, and a
    // gone upstream's remote from a local branch's.
    if ((status.branch && status.head && !status.upstream) || status.upstreamGone()) {
        auto remotes = runGit(git, path, {"remote"}, shortTimeout);
        if (remotes && remotes->succeeded()) {
            status.remotesListed = true;
            for (auto& line : nonEmptyLines(remotes->text()))
                status.remotes.push_back(std::move(line));
        }
    }

    std::optional<std::string> gitFolder = knownGitFolder ? knownGitFolder : listing.gitFolder;
    if (!gitFolder) {
        auto answer = runGit(git, path, {"rev-parse", "--absolute-git-dir"}, shortTimeout);
        if (answer && answer->succeeded()) {
            std::string folder = trimmedNewlines(answer->text());
            if (!folder.empty()) gitFolder = folder;
        }
    }
    std::optional<RepositoryOperation> inProgress;
    if (gitFolder) {
        inProgress = operation([&](const std::string& marker) {
            struct stat info {};
            return ::stat((*gitFolder + "/" + marker).c_str(), &info) == 0;
        });
    }
    return {std::move(status), inProgress, std::nullopt, true, gitFolder};
}

std::optional<RepositoryOperation> RepositoryReader::operation(const std::function<bool(const std::string&)>& exists) {
    if (exists("rebase-merge")) return RepositoryOperation::rebasing;
    if (exists("rebase-apply"))
        return exists("rebase-apply/applying") ? RepositoryOperation::applying : RepositoryOperation::rebasing;
    if (exists("MERGE_HEAD")) return RepositoryOperation::merging;
    if (exists("CHERRY_PICK_HEAD")) return RepositoryOperation::cherryPicking;
    if (exists("REVERT_HEAD")) return RepositoryOperation::reverting;
    if (exists("BISECT_LOG")) return RepositoryOperation::bisecting;
    return std::nullopt;
}

// A git that is gone or will not start (no longer executable, say) is no
// git: the search starts again. One that is there says why it did not start.
RepositoryProblem RepositoryReader::startProblem(const platform::OSError& error) {
    if (error.code == ENOENT) return RepositoryProblem::of(RepositoryProblem::Kind::noGit);
    return {RepositoryProblem::Kind::noGit, "Git couldn\u2019t be started: " + std::string(std::strerror(error.code))};
}

RepositoryProblem RepositoryReader::problem(const std::string& errors, bool timedOut) {
    using Kind = RepositoryProblem::Kind;
    auto contains = [&](std::string_view text) { return errors.find(text) != std::string::npos; };
    if (timedOut) return RepositoryProblem::of(Kind::timedOut);
    if (contains("not a git repository")) return RepositoryProblem::of(Kind::notRepository);
    if (contains("must be run in a work tree"))
        return RepositoryProblem::failed("It\u2019s a bare repository, with no files to show");
    if (contains("Operation not permitted") || contains("Permission denied"))
        return RepositoryProblem::of(Kind::noAccess);
    if (contains("from promisor remote"))
        return RepositoryProblem::failed("Some of its files are only on its remote, and reading fetches nothing");
    if (contains("dubious ownership"))
        return RepositoryProblem::failed("Git doesn\u2019t trust this folder, as another user owns it");
    return RepositoryProblem::failed(errorLine(errors).value_or("Git couldn\u2019t read it"));
}

std::optional<std::string> RepositoryReader::errorLine(const std::string& errors) {
    std::vector<std::string> kept;
    for (const auto& line : nonEmptyLines(errors)) {
        std::string trimmed = trimmedSpacesAndTabs(line);
        if (!trimmed.empty()) kept.push_back(std::move(trimmed));
    }
    if (kept.empty()) return std::nullopt;
    std::string chosen = kept.front();
    for (const auto& line : kept) {
        if (line.starts_with("fatal:") || line.starts_with("error:")) {
            chosen = line;
            break;
        }
    }
    // Both prefixes go, whichever line was chosen: "error: object file is
    // empty" reads "Object file is empty".
    chosen = withoutPrefix(withoutPrefix(std::move(chosen), "fatal:"), "error:");
    if (chosen.empty()) return std::nullopt;
    return upperFirst(chosen);
}

std::optional<std::string> RepositoryReader::topFolder(const std::string& path, const std::string& git) {
    auto answer = runGit(git, path, {"rev-parse", "--show-toplevel"}, shortTimeout);
    if (!answer || !answer->succeeded()) return std::nullopt;
    std::string folder = trimmedNewlines(answer->text());
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::string RepositoryReader::displayName(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.ends_with('/'))
        trimmed.remove_suffix(1);
    if (trimmed == "/") return "/";
    auto slash = trimmed.rfind('/');
    std::string name(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
    return name.empty() ? path : name;
}

}  // namespace pellucor::kit
