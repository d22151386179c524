/*
 * Reads a process's executable, arguments and working folder from /proc, and names the project a
 * folder belongs to by walking up its parents. `system()` packs these reads into three functions
 * that share no state and look afresh on each call. A process that is gone or unreadable gives
 * none or an empty list, never an error.
 */
#include "kit/dev/servers/local_server_inspector.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kit/dev/activity/dev_text.h"
#include "layout/stored_json.h"
#include "platform/foundation/files.h"

namespace pellucor::kit {

namespace {

// A package.json larger than this is no project file of anyone's.
constexpr std::size_t packageLimit = 1u << 20;

// An empty HOME counts as unset. The last resort "/" adds no limit to the project walk, which
// stops at the root anyway.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

// The folder's path without trailing slashes ("/" stays "/").
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    // A relative path without a slash has no parent here; the empty result ends the project walk.
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A missing file, broken JSON and an absent, empty or non-text name all give none, which lets the
// walk go on to the markers of the same folder.
std::optional<std::string> packageName(const std::string& folder) {
    auto text = platform::readFile(folder + "/package.json", packageLimit);
    if (!text) return std::nullopt;
    auto json = parseStoredJson(std::string_view(text.value()));
    if (!json || !json->is_object()) return std::nullopt;
    auto name = json->find("name");
    if (name == json->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return std::nullopt;
    return name->get<std::string>();
}

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a marker that is a dangling link still counts. A ".git" may
    // be a file or a folder.
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> readLink(const std::string& path) {
    std::error_code error;
    // The overload with an error code reports a vanished process without throwing.
    auto target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return decodedUtf8(target.string());
}

std::string procPath(std::int32_t pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

}  // namespace

std::optional<std::string> LocalServerInspector::projectName(const std::string& folder) {
    return projectName(folder, homeFolder());
}

std::optional<std::string> LocalServerInspector::projectName(const std::string& folder, const std::string& home) {
    const std::string start = withoutTrailingSlash(folder);
    const std::string homeFolder = withoutTrailingSlash(home);
    if (start.empty() || start == "/" || start == homeFolder) return std::nullopt;
    std::string current = start;
    // Each folder is tried in full before its parent. With home "/home/u", a walk from
    // "/home/u/shop/web/src" tries src, then web; a ".git" in web ends it with "web", even if shop
    // has a named package.json.
    for (int level = 0; level < projectLevels && !current.empty() && current != "/" && current != homeFolder;) {
        if (auto name = packageName(current)) return name;
        ++level;
        // package.json is itself a marker, so one without a usable name still gives its folder's
        // name.
        for (const char* marker : projectMarkers)
            if (exists(current + "/" + marker)) return lastPathComponent(current);
        current = parentFolder(current);
    }
    // With nothing found, the name is that of the folder the walk began in, not where it ended.
    return lastPathComponent(start);
}

std::string LocalServerInspector::lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/") return std::string(path);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> LocalServerInspector::argumentsFromCommandLine(std::string_view bytes) {
    std::vector<std::string> arguments;
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        // Without a closing NUL, `end` is npos and substr takes all that is left. "node", NUL,
        // "app.js", NUL gives two arguments: the last NUL adds no empty third, while an empty
        // argument in the middle is kept.
        arguments.push_back(decodedUtf8(bytes.substr(0, end)));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return arguments;
}

LocalServerInspector LocalServerInspector::system() {
    // The functions are matched to the fields by position. The first and third have the same
    // signature, so swapping them would compile and mix up executable and project.
    return {
        [](std::int32_t pid) { return readLink(procPath(pid, "exe")); },
        [](std::int32_t pid) -> std::vector<std::string> {
            // An argument area past the limit is left unread.
            auto text = platform::readFile(procPath(pid, "cmdline"), 1u << 20);
            if (!text) return {};
            return argumentsFromCommandLine(text.value());
        },
        [](std::int32_t pid) -> std::optional<std::string> {
            auto folder = readLink(procPath(pid, "cwd"));
            if (!folder) return std::nullopt;
            return projectName(*folder);
        },
    };
}

}  // namespace pellucor::kit
