#include "kit/dev/git/filter_driver_listings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

#include "kit/dev/activity/dev_text.h"
#include "kit/dev/git/repository_reader.h"

namespace pellucor::kit {

namespace {

platform::Result<DevToolRun, platform::OSError> attemptGit(const std::string& git, const std::string& path,
                                                           std::vector<std::string> command) {
    return DevTool::attempt(git, RepositoryReader::gitArguments(path, std::move(command)),
                            RepositoryReader::environment(), std::nullopt, RepositoryReader::shortTimeout);
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The folders git works with, as git itself finds them from `path`.
struct Folders {
    std::string gitFolder;
    std::string commonFolder;
    std::string topFolder;
};

// Nothing when git's answer is not three folders (a git too old for the
// flag echoes it); `problem` when git could not find the repository, which
// is then the read's answer (not one, bare, another user's).
std::optional<Folders> folders(const std::string& git, const std::string& path,
                               std::optional<RepositoryProblem>& problem) {
    auto answer = attemptGit(
        git, path, {"rev-parse", "--path-format=absolute", "--git-dir", "--git-common-dir", "--show-toplevel"});
    if (!answer) {
        problem = RepositoryReader::startProblem(answer.error());
        return std::nullopt;
    }
    if (!answer->succeeded()) {
        problem = RepositoryReader::problem(answer->errors, answer->timedOut);
        return std::nullopt;
    }
    const auto lines = nonEmptyLines(answer->text());
    if (lines.size() != 3) return std::nullopt;
    return Folders{lines[0], lines[1], lines[2]};
}

// Where git looks for the repository from `path`, up to the top folder it
// found: at each level its `.git` and a HEAD in that `.git` or in the level
// itself, either of which would make a repository git takes before any
// above it (an empty `.git` folder filled in place keeps its identity).
// False when the walk never meets the top folder.
bool addDiscovery(const std::string& path, const std::string& top, std::vector<std::string>& paths) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(path, error);
    if (error) return false;
    const std::filesystem::path topFolder = std::filesystem::canonical(top, error);
    if (error) return false;
    for (;;) {
        paths.push_back((folder / ".git").string());
        paths.push_back((folder / ".git" / "HEAD").string());
        paths.push_back((folder / "HEAD").string());
        if (folder == topFolder) return true;
        if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
        folder = folder.parent_path();
    }
}

// The files git reads for every repository, which a new include would go in.
void addStandardFiles(const Folders& found, std::vector<std::string>& paths) {
    const auto& environment = RepositoryReader::environment();
    const auto value = [&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
    if (const auto global = value("GIT_CONFIG_GLOBAL"); !global.empty()) paths.push_back(global);
    const std::string home = value("HOME");
    if (!home.empty()) paths.push_back(home + "/.gitconfig");
    const std::string configHome = value("XDG_CONFIG_HOME");
    if (!configHome.empty())
        paths.push_back(configHome + "/git/config");
    else if (!home.empty())
        paths.push_back(home + "/.config/git/config");
    paths.push_back(found.commonFolder + "/config");
    paths.push_back(found.gitFolder + "/config.worktree");
    paths.push_back(found.gitFolder + "/HEAD");
    // A worktree's, naming the folder whose configuration it shares.
    paths.push_back(found.gitFolder + "/commondir");
}

// The file an include names, found as git finds it: "~/" at home, a relative
// path beside the file that holds the include (itself relative to the top
// folder, where git runs). Nothing for a form git expands in other ways.
std::optional<std::string> includedFile(std::string_view value, std::string_view origin, const Folders& found) {
    std::string file(value);
    if (file == "~" || file.starts_with("~/")) {
        const auto& environment = RepositoryReader::environment();
        const auto home = environment.find("HOME");
        if (home == environment.end() || home->second.empty()) return std::nullopt;
        file = home->second + file.substr(1);
    } else if (file.starts_with("~") || file.starts_with("%(")) {
        return std::nullopt;
    }
    if (file.starts_with('/')) return file;
    if (!origin.starts_with("file:")) return std::nullopt;
    std::filesystem::path holder(origin.substr(5));
    if (holder.is_relative()) holder = std::filesystem::path(found.topFolder) / holder;
    return (holder.parent_path() / file).string();
}

}  // namespace

FilterDriverListings& FilterDriverListings::shared() {
    static FilterDriverListings listings;
    return listings;
}

FilterDriverListing FilterDriverListings::drivers(const std::string& git, const std::string& path) {
    std::optional<Kept> kept;
    {
        std::lock_guard lock(mutex_);
        if (auto found = kept_.find(path); found != kept_.end()) kept = found->second;
    }
    if (kept && kept->stamp.holds()) return {std::move(kept->drivers), std::move(kept->gitFolder), std::nullopt};

    const std::int64_t listedFrom = ConfigurationStamp::now();
    FilterDriverListing listing;
    const auto found = folders(git, path, listing.problem);
    if (listing.problem) return listing;
    std::vector<std::string> stamped;
    bool trusted = found && addDiscovery(path, found->topFolder, stamped);
    if (found) addStandardFiles(*found, stamped);
    if (found) listing.gitFolder = found->gitFolder;
    auto listed = attemptGit(
        git, path, {"config", "--show-origin", "--show-scope", "-z", "--get-regexp", "^(filter|include|includeif)\\."});
    if (!listed) {
        listing.problem = RepositoryReader::startProblem(listed.error());
        return listing;
    }
    // Status 1 is "none".
    if (listed->timedOut || (listed->status != 0 && listed->status != 1)) {
        listing.problem = RepositoryReader::problem(listed->errors, listed->timedOut);
        return listing;
    }
    // "scope\0origin\0KEY\nvalue\0" each.
    std::string_view rest = listed->output;
    auto nextField = [&] {
        const std::string_view field = rest.substr(0, rest.find('\0'));
        rest.remove_prefix(std::min(rest.size(), field.size() + 1));
        return field;
    };
    while (!rest.empty()) {
        const std::string_view scope = nextField();
        const std::string_view origin = nextField();
        const std::string_view entry = nextField();
        const std::string_view key = entry.substr(0, entry.find('\n'));
        const std::string_view value =
            entry.find('\n') == std::string_view::npos ? std::string_view() : entry.substr(entry.find('\n') + 1);
        const auto lastDot = key.rfind('.');
        if (lastDot == std::string_view::npos) continue;
        if (key.starts_with("include") && key.substr(lastDot) == ".path") {
            auto file = found ? includedFile(value, origin, *found) : std::nullopt;
            if (file)
                stamped.push_back(std::move(*file));
            else
                trusted = false;
            continue;
        }
        if ((scope != "local" && scope != "worktree") || !key.starts_with("filter.") || lastDot <= 7) continue;
        // Git reads the keys in any case.
        std::string setting = lowered(key.substr(lastDot + 1));
        auto& keys = listing.drivers[std::string(key.substr(7, lastDot - 7))];
        if (setting == "clean" || setting == "process" || setting == "required") keys.insert(std::move(setting));
    }
    if (trusted) {
        auto stamp = ConfigurationStamp::of(stamped, listedFrom);
        if (!stamp.recent()) keep(path, {std::move(stamp), listing.drivers, found->gitFolder});
    }
    return listing;
}

void FilterDriverListings::keep(const std::string& path, Kept kept) {
    std::lock_guard lock(mutex_);
    auto [place, added] = kept_.insert_or_assign(path, std::move(kept));
    if (!added) return;
    order_.push_back(path);
    if (order_.size() > capacity) {
        kept_.erase(order_.front());
        order_.erase(order_.begin());
    }
}

}  // namespace pellucor::kit
