// Shelf entries and their files: making an entry from a file, the canonical
// path rules, and finding an entry's file again.

#include "kit/shared/shared_shelf.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

namespace pellucor::kit {

namespace {

namespace fs = std::filesystem;
using Item = SharedShelf::Item;
using Location = SharedShelf::Location;

// Guards the override below, which `volumesRoot` copies out under the lock so that no caller holds
// a reference to it.
std::mutex volumesMutex;
std::optional<std::string> volumesRootOverride;

// `lstat` does not follow a final symbolic link, so a dangling link still exists here. Any
// failure, a denied folder included, reads as absent.
bool entryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file URL: "file://" with an empty or local host, percent
// escapes decoded; a bare absolute path counts as one too.
std::optional<std::string> filePath(std::string_view url) {
    if (url.starts_with("/")) return std::string(url);
    if (!url.starts_with("file://")) return std::nullopt;
    url.remove_prefix(7);
    // Nine characters drop the host but leave its slash, which the next check needs.
    if (url.starts_with("localhost/")) url.remove_prefix(9);
    if (!url.starts_with("/")) return std::nullopt;
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
        // An escape needs two hex digits after the sign, so "%41" becomes 4 * 16 + 1 = 65, "A"; an
        // incomplete or malformed one is copied as it stands.
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

std::string standardized(std::string_view path) {
    // Purely textual: "/a/./b/../c/" becomes "/a/c", and no link is resolved. The size test below
    // keeps the root "/" from becoming empty.
    std::string normal = fs::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace

std::string SharedShelf::withoutPrivatePrefix(std::string_view path) {
    for (const std::string_view folder : {"/var", "/tmp", "/etc"}) {
        const std::string prefixed = "/private" + std::string(folder);
        // The slash in the second test keeps "/private/variable" unchanged, while "/private/tmp/a"
        // becomes "/tmp/a" once the eight characters of "/private" are cut.
        if (path == prefixed || path.starts_with(prefixed + "/")) return std::string(path.substr(8));
    }
    return std::string(path);
}

std::string SharedShelf::canonicalPath(std::string_view path) {
    std::error_code error;
    // Resolves links in the part of the path that exists and normalizes the rest, so a missing
    // file still gets a path. The prefix is stripped afterwards because resolving can bring
    // "/private" in.
    fs::path resolved = fs::weakly_canonical(fs::path(path), error);
    return withoutPrivatePrefix(standardized(error ? std::string(path) : resolved.string()));
}

std::optional<std::string> SharedShelf::bookmarkPath(std::string_view bookmark) {
    if (bookmark.empty()) return std::nullopt;
    auto recorded = platform::FileBookmark::recordedPath(bookmark);
    if (!recorded) return std::nullopt;
    // Unlike `canonicalPath`, this never looks at the disk, so links in the recorded path stay
    // unresolved.
    return withoutPrivatePrefix(standardized(*recorded));
}

std::optional<Item> Item::forFile(std::string_view url, bool made, platform::Date added) {
    auto path = filePath(url);
    if (!path) return std::nullopt;
    auto bookmark = platform::FileBookmark::make(*path);
    if (!bookmark) return std::nullopt;
    Item item;
    item.id = platform::UUID::random();
    item.bookmark = std::move(bookmark.value());
    // The name comes from the path as given, so a link keeps its own name while `path` below
    // points to its target. Standardizing first matters for "/a/b/", whose `filename()` would be
    // empty.
    item.name = fs::path(standardized(*path)).filename().string();
    item.added = added;
    item.made = made;
    item.path = canonicalPath(*path);
    return item;
}

std::string SharedShelf::volumesRoot() {
    std::lock_guard lock(volumesMutex);
    return volumesRootOverride.value_or("/Volumes/");
}

void SharedShelf::setVolumesRoot(std::optional<std::string> root) {
    std::lock_guard lock(volumesMutex);
    volumesRootOverride = std::move(root);
    // The closing slash makes the prefix test in `isOnUnmountedVolume` stop at a whole folder name
    // and lets a volume name be appended directly.
    if (volumesRootOverride && !volumesRootOverride->ends_with("/")) *volumesRootOverride += "/";
}

bool SharedShelf::isInTrash(std::string_view path) {
    for (const auto& component : fs::path(path))
        if (component == ".Trash" || component == ".Trashes") return true;
    return false;
}

// For "/Volumes/Disk/a.txt" the root takes nine characters, the volume is "Disk" and
// "/Volumes/Disk" is looked up. A path that is the root itself names no volume and gives false.
bool SharedShelf::isOnUnmountedVolume(const Item& entry) {
    const auto path = entry.path ? entry.path : bookmarkPath(entry.bookmark);
    const std::string root = volumesRoot();
    if (!path || !path->starts_with(root)) return false;
    const std::string_view rest = std::string_view(*path).substr(root.size());
    const std::string_view volume = rest.substr(0, rest.find('/'));
    if (volume.empty()) return false;
    return !entryExists(root + std::string(volume));
}

bool SharedShelf::isPermissionError(const platform::FileError& error) {
    using Domain = platform::FileError::Domain;
    if (error.domain == Domain::cocoa && (error.code == 257 || error.code == 513)) return true;
    if (error.domain == Domain::posix && (error.code == EPERM || error.code == EACCES)) return true;
    // A wrapped error counts too: the chain of underlying errors is followed until one matches or
    // it ends.
    return error.underlying && isPermissionError(*error.underlying);
}

Location SharedShelf::locate(const Item& entry) {
    bool stale = false;
    std::optional<std::string> url;
    std::optional<platform::FileError> resolutionError;
    if (!entry.bookmark.empty()) {
        auto resolved = platform::FileBookmark::resolve(entry.bookmark);
        if (resolved) {
            url = resolved->path;
            stale = resolved->stale;
        } else {
            resolutionError = resolved.error();
        }
    }
    // The stored path is tried only when the bookmark gave nothing. Marking it stale makes the end
    // of this function build a new bookmark.
    if (!url && entry.path && entryExists(*entry.path)) {
        url = *entry.path;
        stale = true;
    }
    if (!url) {
        // The volume is asked about before the error, so a file on an absent disk is waiting even
        // if resolving it failed for lack of permission.
        if (isOnUnmountedVolume(entry)) return {Location::Kind::waiting};
        if (resolutionError && isPermissionError(*resolutionError)) return {Location::Kind::unseen};
        return {Location::Kind::gone};
    }
    if (isInTrash(*url)) return {Location::Kind::gone};
    auto reachable = platform::FileBookmark::checkReachable(*url);
    if (!reachable) {
        if (isOnUnmountedVolume(entry)) return {Location::Kind::waiting};
        return {isPermissionError(reachable.error()) ? Location::Kind::unseen : Location::Kind::gone};
    }
    if (!reachable.value()) return {Location::Kind::gone};
    if (!stale) return {Location::Kind::found, *url};
    auto renewed = platform::FileBookmark::make(*url);
    // A failed renewal does not lose the file: it is still found, only without a refreshed
    // bookmark.
    return {Location::Kind::found, *url, renewed ? std::optional(renewed.value()) : std::nullopt};
}

}  // namespace pellucor::kit
