/*
 * Turns a path into a small text record, a header followed by JSON holding the path, device and
 * inode, and reads it back. Both readers go through one strict parser, which gives none for
 * malformed bytes; resolving then compares the recorded identity with what stat finds at the path
 * now. Since stat follows links, the identity is that of a link's target.
 */
#include "platform/foundation/file_bookmark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace pellucor::platform {

namespace {

constexpr std::string_view bookmarkMagic = "pellucor-bookmark 1\n";

struct Recorded {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
};

std::optional<Recorded> parse(std::string_view bytes) {
    // Bytes shorter than the header give a shorter view, which compares unequal, so the cut below
    // cannot start past the end and throw.
    if (bytes.substr(0, bookmarkMagic.size()) != bookmarkMagic) return std::nullopt;
    // With exceptions off, malformed JSON gives a discarded value, which is no object.
    auto json = nlohmann::json::parse(bytes.substr(bookmarkMagic.size()), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto path = json.find("path");
    auto device = json.find("dev");
    auto inode = json.find("ino");
    if (path == json.end() || !path->is_string() || device == json.end() || !device->is_number_unsigned() ||
        inode == json.end() || !inode->is_number_unsigned())
        return std::nullopt;
    Recorded recorded{path->get<std::string>(), device->get<uint64_t>(), inode->get<uint64_t>()};
    if (recorded.path.empty() || recorded.path[0] != '/') return std::nullopt;
    return recorded;
}

// A missing file becomes code 4 with ENOENT or ENOTDIR underneath; a code outside the two groups,
// such as ELOOP, stays a bare errno value.
FileError statError(int code) {
    if (code == EACCES || code == EPERM) return FileError::cocoa(FileError::noPermissionToRead, FileError::posix(code));
    if (code == ENOENT || code == ENOTDIR) return FileError::cocoa(FileError::noSuchFile, FileError::posix(code));
    return FileError::posix(code);
}

}  // namespace

Result<std::string, FileError> FileBookmark::make(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return fail(FileError::posix(errno));
        absolute = std::string(cwd) + "/" + path;
    }
    struct stat info {};
    if (::stat(absolute.c_str(), &info) != 0) return fail(statError(errno));
    nlohmann::json record = {
        {"path", absolute}, {"dev", static_cast<uint64_t>(info.st_dev)}, {"ino", static_cast<uint64_t>(info.st_ino)}};
    return std::string(bookmarkMagic) + record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<ResolvedBookmark, FileError> FileBookmark::resolve(std::string_view bytes) {
    auto recorded = parse(bytes);
    if (!recorded) return fail(FileError::cocoa(FileError::fileReadCorrupt));
    struct stat info {};
    if (::stat(recorded->path.c_str(), &info) != 0) return fail(statError(errno));
    // Inode numbers repeat across devices, so both must match. A file replaced by a rename has
    // another inode: recorded 10, found 12 gives the same path, marked stale.
    const bool same =
        static_cast<uint64_t>(info.st_dev) == recorded->device && static_cast<uint64_t>(info.st_ino) == recorded->inode;
    return ResolvedBookmark{recorded->path, !same};
}

std::optional<std::string> FileBookmark::recordedPath(std::string_view bytes) {
    auto recorded = parse(bytes);
    if (!recorded) return std::nullopt;
    return recorded->path;
}

Result<bool, FileError> FileBookmark::checkReachable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return fail(statError(errno));
}

}  // namespace pellucor::platform
