/*
 * Handles the bytes of one document on disk: reading them, replacing them whole and moving an
 * undecodable file out of the way, while the envelope functions turn bytes into a revision and a
 * value and back. A change runs `lock`, `read`, then `replace`, and the caller must keep the lock
 * throughout, since neither `read` nor `replace` takes it. `read` records the device and inode it
 * saw, and `setAside` moves the file only while the path still has them. Failures carry an errno
 * code, by which the caller tells a busy lock from a missing folder.
 */
#include "kit/shared/shared_document_file.h"

#include "kit/shared/shared_documents.h"
#include "platform/foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>

namespace pellucor::kit {

namespace {

platform::OSError notAPlainName(const std::string& name) {
    return {EINVAL, "\"" + name + "\" is not a plain file name"};
}

}  // namespace

// None for bytes that do not parse, a top level that is not an object, a revision that is no
// integer or a missing "value" key. What "value" holds is not judged here; a null passes and is
// left to the document's `fromJson`.
std::optional<StoredEnvelope> parseEnvelope(std::string_view bytes) {
    auto json = parseSharedJson(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    auto revision = integerFromJson(member(*json, "revision"));
    auto value = json->find("value");
    if (!revision || value == json->end()) return std::nullopt;
    return StoredEnvelope{*revision, std::move(*value)};
}

std::optional<std::string> encodeEnvelope(std::int64_t revision, const Json& value) {
    return encodeSharedJson(Json{{"revision", revision}, {"value", value}});
}

// "colors" in folder F gives F/colors.json and F/.colors.lock. Valid names never start with a dot,
// so no document's file can collide with a lock or temporary file. The paths are built even for a
// refused name, so `usable_` must be tested before they are used.
SharedDocumentFile::SharedDocumentFile(const std::string& folder, const std::string& name)
    : name_(name),
      folder_(folder),
      path_(folder + "/" + name + ".json"),
      lockPath_(folder + "/." + name + ".lock"),
      usable_(SharedDocuments::isValidPathPart(name)) {
    if (!usable_) log().error("refusing the document name \"" + name + "\": it is not a plain file name");
}

const platform::Logger& SharedDocumentFile::log() {
    static const platform::Logger logger("app.ostermere.shared", "documents");
    return logger;
}

SharedDocumentFile::Read SharedDocumentFile::read() const {
    Read read;
    if (!usable_) return read;
    // The identity is taken before the contents: a file swapped in between
    // only makes a later set-aside find another file and look again.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) {
        // Only ENOENT means that nothing is stored. Any other failure may hide an existing
        // document, so it counts as unreadable and blocks writing.
        if (errno == ENOENT) return read;
        read.found = Found::unreadable;
        read.problem = std::string("its file cannot be looked at: ") + std::strerror(errno);
        return read;
    }
    read.device = info.st_dev;
    read.inode = info.st_ino;
    // `lstat` sees the link itself. Following it would read a file kept elsewhere, while the
    // rename in `replace` would put a regular file over the link.
    if (S_ISLNK(info.st_mode)) {
        read.found = Found::unreadable;
        read.problem = "its file is a symbolic link";
        return read;
    }
    auto contents = platform::readFile(path_, maxBytes);
    if (contents) {
        read.found = Found::contents;
        read.bytes = std::move(contents.value());
    } else if (contents.error().code == ENOENT) {
        return Read{};  // removed since
    } else if (contents.error().code == EFBIG) {
        // The device and inode stay filled in, because the caller passes this result on to
        // `setAside`.
        read.found = Found::oversized;
        read.problem = "its file is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        read.found = Found::unreadable;
        // readFile refuses what is not a regular file (a FIFO, a folder, a
        // device) with EINVAL.
        read.problem = contents.error().code == EINVAL
                           ? std::string("its file is not a regular file")
                           : std::string("its file cannot be read: ") + std::strerror(contents.error().code);
    }
    return read;
}

platform::Result<platform::FileLock, platform::OSError> SharedDocumentFile::lock() const {
    // The deadline is fixed at the call on the steady clock, so setting the system time neither
    // shortens nor stretches the wait.
    if (!usable_) return platform::fail(notAPlainName(name_));
    return platform::FileLock::acquire(lockPath_, std::chrono::steady_clock::now() + SharedDocuments::lockWait(),
                                       [] { return SharedDocuments::lockWaitsCancelled(); });
}

platform::Result<std::optional<std::string>, platform::OSError> SharedDocumentFile::setAside(const Read& undecodable,
                                                                                             bool lockHeld) const {
    // Declared outside the `if` so that a lock taken here lasts through the identity check and the
    // move, and is let go on every return.
    std::optional<platform::FileLock> held;
    if (!lockHeld) {
        auto lock = this->lock();
        if (!lock) return platform::fail(lock.error());
        held.emplace(std::move(lock.value()));
    }
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) return std::optional<std::string>();  // gone already
    // `replace` renames a new inode over the path, so a document written since the read differs
    // here and is left in place for the caller to read again.
    if (info.st_dev != undecodable.device || info.st_ino != undecodable.inode)
        return std::optional<std::string>();  // replaced since
    // At second 1700000000, "colors" becomes "colors (unreadable 1700000000).json"; if that name
    // is taken, the next tries end in "-2).json", "-3).json" and so on up to 100.
    const std::string stem = folder_ + "/" + name_ + " (unreadable " + std::to_string(std::time(nullptr));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string target = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ").json";
        auto moved = platform::moveWithoutReplacing(path_, target);
        if (moved) {
            log().notice("set the unreadable \"" + name_ + "\" aside as " + target);
            return std::optional<std::string>(target);
        }
        // Only a taken name is worth another try; any other error would meet the next name too.
        if (moved.error().code != EEXIST) return platform::fail(moved.error());
    }
    return platform::fail(platform::OSError{EEXIST, "no free name to set " + path_ + " aside under"});
}

std::string SharedDocumentFile::temporaryPrefix() const { return "." + name_ + ".json.writing-"; }

// Best effort: a folder that cannot be opened is skipped and nothing is reported to the caller. A
// process that exists but may not be signalled gives EPERM rather than ESRCH, so its file stays.
void SharedDocumentFile::removeStaleTemporaries() const {
    DIR* folder = ::opendir(folder_.c_str());
    if (!folder) return;
    const std::string prefix = temporaryPrefix();
    while (const dirent* entry = ::readdir(folder)) {
        std::string_view file = entry->d_name;
        if (!file.starts_with(prefix)) continue;
        file.remove_prefix(prefix.size());
        pid_t writer = 0;
        // ".colors.json.writing-4211-Ab3dEf" is "4211-Ab3dEf" by now, which gives writer 4211 and
        // `end` at the dash. Were there only digits, `end` would be at the terminating NUL of
        // `d_name`, which can still be read. Zero and negative numbers are passed over because
        // `kill` takes them as process groups.
        const auto [end, error] = std::from_chars(file.data(), file.data() + file.size(), writer);
        if (error != std::errc() || end == file.data() || *end != '-' || writer <= 0) continue;
        // A writer keeps its temporary file only while it holds the lock,
        // which is ours now: one of this process or of a process that is
        // gone was left by a write that never finished.
        if (writer != ::getpid() && !(::kill(writer, 0) != 0 && errno == ESRCH)) continue;
        // Looked up relative to the open folder and without following links, so only a regular
        // file in this very folder is removed.
        struct stat info {};
        if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(::dirfd(folder), entry->d_name, 0) == 0)
            log().notice("removed " + std::string(entry->d_name) + ", left by a write of \"" + name_ +
                         "\" that never finished");
    }
    ::closedir(folder);
}

// Readers take no lock, so they must find either the old file or the new one, never a part. The
// temporary file therefore sits in the same folder, where a rename is atomic, and any failure
// before that leaves the old document as it was.
platform::Result<void, platform::OSError> SharedDocumentFile::replace(std::string_view bytes) const {
    if (!usable_) return platform::fail(notAPlainName(name_));
    removeStaleTemporaries();
    // `mkostemp` writes the random characters into this string, so it cannot be const. The process
    // id is what `removeStaleTemporaries` later reads back.
    std::string temporary = folder_ + "/" + temporaryPrefix() + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return platform::fail(platform::OSError::fromErrno("cannot create a temporary file beside " + path_));
    auto abandon = [&](const std::string& what) {
        // Taken first, because `close` and `unlink` may change errno.
        const auto error = platform::OSError::fromErrno(what);
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return platform::fail(error);
    };
    // Private before it has contents, whatever the umask.
    if (::fchmod(fd, 0600) != 0) return abandon("cannot set the mode of " + temporary);
    if (!platform::writeAll(fd, bytes)) return abandon("cannot write " + temporary);
    // Flushed before the rename, or a crash could leave the document's name on contents that never
    // reached the disk.
    if (::fsync(fd) != 0) return abandon("cannot flush " + temporary);
    // `fd` is cleared before closing so that `abandon` does not close the number a second time;
    // another thread may have been given it by then.
    const int closing = std::exchange(fd, -1);
    if (::close(closing) != 0) return abandon("cannot close " + temporary);
    if (::rename(temporary.c_str(), path_.c_str()) != 0) return abandon("cannot rename " + temporary + " to " + path_);
    return {};
}

}  // namespace pellucor::kit
