/*
 * Maps resolved executable paths to the desktop entries that launch them. fromFolders() does the
 * file reading and parsing up front, and launching() then only searches the map, so later changes
 * on disk show up only in a newly built index. standardFolders() gives the folders in order of
 * precedence, which matters because the first entry stored for an executable stays. Entries that
 * cannot be read, parsed or resolved to a program are passed over.
 */
#include "kit/system/apps/desktop_entry_index.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/foundation/files.h"

namespace pellucor::kit {

namespace {

namespace fs = std::filesystem;

// Programs that run another: an entry launching them says nothing of what
// the process itself is.
constexpr std::string_view launcherPrograms[] = {"env",  "sh",     "bash",  "dash",     "zsh", "flatpak", "snap",
                                                 "perl", "python", "ruby",  "java",     "gjs", "node",    "wine",
                                                 "sudo", "pkexec", "xterm", "xdg-open", "gio"};

bool isLauncher(std::string_view executable) {
    // Only the last part of the path counts, so "/usr/bin/python3.11" is looked up as "python".
    // The caller passes a resolved path, so where sh is a link to dash, the name tested is "dash".
    auto name = fs::path(executable).filename().string();
    // python3, python3.11 and the like.
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '.'))
        name.pop_back();
    return std::ranges::find(launcherPrograms, name) != std::end(launcherPrograms);
}

// The absolute, resolved path Exec's program names, or none.
std::optional<std::string> resolvedProgram(const char* program) {
    if (!program || !*program) return std::nullopt;
    // A bare name is searched for in PATH, while an absolute one is only checked to be executable.
    // The result is GLib's allocation and goes back through g_free.
    std::unique_ptr<gchar, decltype(&g_free)> found(g_find_program_in_path(program), g_free);
    if (!found) return std::nullopt;
    std::error_code error;
    // Resolving links makes the key comparable with the path of a running executable, which the
    // kernel also reports resolved.
    auto real = fs::canonical(found.get(), error);
    if (error) return std::nullopt;
    return real.string();
}

std::vector<std::string> folderList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as unset, as the XDG rules ask.
    std::string_view text = value && *value ? value : fallback;
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto colon = text.find(':');
        // Relative and empty parts are dropped: "/a::b:/c" gives "/a" and "/c".
        if (const auto folder = text.substr(0, colon); folder.starts_with('/')) out.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return out;
}

}  // namespace

std::vector<fs::path> DesktopEntryIndex::standardFolders() {
    std::vector<fs::path> folders;
    // A relative XDG_DATA_HOME is ignored, and the folder below HOME is used in its place.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user == '/')
        folders.push_back(fs::path(user) / ".local/share");
    for (const auto& folder : folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.emplace_back(folder);
    for (auto& folder : folders)
        folder /= "applications";
    return folders;
}

DesktopEntryIndex DesktopEntryIndex::fromFolders(const std::vector<fs::path>& folders) {
    DesktopEntryIndex index;
    // Counted across the folders together, so entryCountLimit bounds the whole index and earlier
    // folders use it up first.
    std::size_t read = 0;
    for (const auto& folder : folders) {
        std::vector<fs::path> files;
        std::error_code error;
        // An error ends the walk of this folder only; the files gathered before it are still read.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end && read < entryCountLimit;
             it.increment(error)) {
            // Direct children have depth 0, so a/b/c/x.desktop at depth 3 is still found, but
            // folders at that depth are not entered.
            if (it.depth() > 2) it.disable_recursion_pending();
            if (it->path().extension() == ".desktop") {
                files.push_back(it->path());
                ++read;
            }
        }
        // Directory order is the file system's.
        std::ranges::sort(files);
        for (const auto& file : files) {
            auto bytes = platform::readFile(file.string(), entryFileLimit);
            if (!bytes) continue;
            std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), g_key_file_free);
            if (!g_key_file_load_from_data(keys.get(), bytes->data(), bytes->size(), G_KEY_FILE_NONE, nullptr))
                continue;
            // GLib gives null for a key file that is no usable application entry, for example one
            // of type Link.
            std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> entry(
                g_desktop_app_info_new_from_keyfile(keys.get()), g_object_unref);
            if (!entry) continue;
            auto* info = G_APP_INFO(entry.get());
            const auto program = resolvedProgram(g_app_info_get_executable(info));
            const char* name = g_app_info_get_name(info);
            if (!program || isLauncher(*program) || !name || !*name) continue;
            // emplace() leaves an existing key alone. If a.desktop and b.desktop in one folder run
            // the same program, a.desktop wins because the files were sorted.
            index.byExecutable_.emplace(*program, DesktopEntry{file.string(), name});
        }
    }
    return index;
}

// The match is on the exact string, so a path through a symbolic link finds nothing.
std::optional<DesktopEntry> DesktopEntryIndex::launching(const std::string& executable) const {
    const auto found = byExecutable_.find(executable);
    if (found == byExecutable_.end()) return std::nullopt;
    return found->second;
}

}  // namespace pellucor::kit
