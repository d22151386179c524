/*
 * Reads, writes, moves and clears up files with plain system calls, and works out the folder paths
 * that go with them. Atomic writing goes through a temporary file beside the target, and the
 * cleanup recognises leftovers by the same prefix and the process id in the name, so the naming in
 * the two must stay in step. Where a failure is followed by closing or unlinking, errno is
 * captured first, since those calls can change it.
 */
#include "platform/foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pellucor::platform {

namespace {

// The folder part: "a" gives ".", "/a" gives "/", "/x/a" gives "/x".
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After a short write the rest goes round again: of 10 bytes with 4 taken, 6 remain.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

namespace {

// ".NAME.tmp-PID-": what every temporary file of a writer of `path` begins with.
std::string temporaryPrefix(const std::string& path) { return "." + nameOf(path) + ".tmp-"; }

// The writer's process id in a temporary file's name after its prefix: the
// digits up to a '-' followed by mkostemp's six characters.
std::optional<pid_t> temporaryWriter(std::string_view rest) {
    // For "4711-aB3xY9" the dash is at 4 and the size is 11, which is 4 + 7.
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || rest.size() != dash + 7) return std::nullopt;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The digits must reach right up to the dash, and the id must be positive, because kill reads
    // 0 and negative numbers as groups of processes.
    if (error != std::errc() || end != rest.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

Result<void, OSError> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    // Process 42 writing "/a/b.json" starts from "/a/.b.json.tmp-42-XXXXXX". The same folder keeps
    // the rename within one file system, where it can replace the target in one step.
    std::string temp = folderOf(path) + "/" + temporaryPrefix(path) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(temp.begin(), temp.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return fail(OSError::fromErrno("cannot create a temporary file beside " + path));
    // mkostemp filled in the six characters, and the later rename and unlink need the real name.
    temp.assign(buffer.data());

    auto abandon = [&](const std::string& what) {
        OSError error = OSError::fromErrno(what);
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error);
    };
    // The mode is set before the contents exist under the final name, so the
    // file is never visible with mkstemp's 0600 or a wider mode than asked.
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode of " + temp);
    if (!writeAll(fd, bytes)) return abandon("cannot write " + temp);
    // Flushed before the rename, so the final name is not given to contents still on their way to
    // the disk.
    if (::fsync(fd) != 0) return abandon("cannot flush " + temp);
    // This does not go through abandon, which would close the descriptor a second time; by then
    // its number may belong to a file another thread opened.
    if (::close(fd) != 0) {
        OSError error = OSError::fromErrno("cannot close " + temp);
        ::unlink(temp.c_str());
        return fail(error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        OSError error = OSError::fromErrno("cannot rename " + temp + " to " + path);
        ::unlink(temp.c_str());
        return fail(error);
    }
    return {};
}

std::size_t removeStaleTemporaryFiles(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = temporaryPrefix(path);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    // Names are collected first, so the folder is not changed while readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        auto writer = temporaryWriter(name.substr(prefix.size()));
        // Signal 0 sends nothing and just asks whether the process exists. ESRCH means it is gone;
        // EPERM means it lives under another user, so its file stays.
        if (writer && ::kill(*writer, 0) != 0 && errno == ESRCH) stale.emplace_back(name);
    }
    ::closedir(listing);
    std::size_t removed = 0;
    for (const auto& name : stale)
        removed += ::unlink((folder + "/" + name).c_str()) == 0;
    return removed;
}

Result<std::string, OSError> readFile(const std::string& path, std::size_t maxBytes) {
    // Looked at before opening, so a device is not even opened; the check on
    // the descriptor below is the one that counts.
    struct stat before {};
    // A failed stat is passed over here, since the open below reports its own error.
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        return fail(OSError{EINVAL, path + " is not a regular file"});
    }
    // O_NONBLOCK: a FIFO swapped in after the check must not hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(OSError::fromErrno("cannot open " + path));
    auto refuse = [&](OSError error) {
        ::close(fd);
        return fail(std::move(error));
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return refuse(OSError::fromErrno("cannot look at " + path));
    if (!S_ISREG(info.st_mode)) return refuse(OSError{EINVAL, path + " is not a regular file"});
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return refuse(OSError{EFBIG, path + " is larger than " + std::to_string(maxBytes) + " bytes"});
    }
    std::string contents;
    contents.reserve(static_cast<size_t>(info.st_size));
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(OSError::fromErrno("cannot read " + path));
        }
        if (n == 0) break;
        // The file may grow while we read it.
        if (contents.size() + static_cast<size_t>(n) > maxBytes) {
            return refuse(OSError{EFBIG, path + " is larger than " + std::to_string(maxBytes) + " bytes"});
        }
        contents.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return contents;
}

Result<void, OSError> moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // These codes mean the kernel or file system lacks the flag; any other, EEXIST included, is
    // the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return fail(OSError::fromErrno("cannot move " + from + " to " + to));
    }
    // File systems without RENAME_NOREPLACE: link refuses an existing target
    // just as atomically, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return fail(OSError::fromErrno("cannot move " + from + " to " + to));
    // For a moment both names lead to the file; if the old one cannot go, the new one is taken
    // back so the move is not left half done.
    if (::unlink(from.c_str()) != 0) {
        OSError error = OSError::fromErrno("cannot remove " + from + " after linking it to " + to);
        ::unlink(to.c_str());
        return fail(error);
    }
    return {};
}

Result<void, OSError> createFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return fail(OSError{ENOENT, "empty folder path"});
    size_t position = 0;
    while (position != std::string::npos) {
        // "/a/b" makes "/a" and then, once no slash is left, the whole path; searching from 1
        // skips the leading slash.
        position = path.find('/', position + 1);
        std::string prefix = path.substr(0, position);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            return fail(OSError::fromErrno("cannot create the folder " + prefix));
        }
    }
    // mkdir also says EEXIST for a plain file, so the result is looked at once more; stat accepts
    // a link to a folder.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return fail(OSError{ENOTDIR, path + " is not a folder"});
    }
    return {};
}

std::optional<std::string> userHomeFolder() {
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        // A user without an entry gives 0 with a null result, so both are checked.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
            found->pw_dir[0] != '/')
            return std::nullopt;
        home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

// An empty folder is treated as the root: "" and "x" give "/x".
std::string pathBelow(std::string_view folder, std::string_view relative) {
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    return std::string(folder) + "/" + std::string(relative);
}

}  // namespace pellucor::platform
