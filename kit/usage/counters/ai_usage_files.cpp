/*
 * Wraps the system calls for file attributes, folder walks, opening files and positional reads.
 * Failures come back as return values, and a folder that cannot be resolved keeps its given path.
 * aiUsageOpenLog() builds on aiUsageOpenRegular(), and the caller of either must close the
 * descriptor. The line reader keeps one buffer across reads until release() or its destructor
 * frees it.
 */
#include "kit/usage/counters/ai_usage_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace pellucor::kit {

using platform::Date;

namespace {

Date dateOf(const statx_timestamp& time) {
    return Date::fromUnixTime(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
}

}  // namespace

std::optional<AIUsageFileInfo> AIUsageFileInfo::of(const std::string& path) {
    struct statx status {};
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        return std::nullopt;
    }
    AIUsageFileInfo info;
    info.modified = dateOf(status.stx_mtime);
    // The mask tells which fields were filled in; without this test a missing birth time would
    // read as 1970.
    if (status.stx_mask & STATX_BTIME) info.created = dateOf(status.stx_btime);
    info.size = status.stx_size;
    info.inode = status.stx_ino;
    info.isRegular = S_ISREG(status.stx_mode);
    return info;
}

bool aiUsageEndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string aiUsageResolvedFolder(const std::string& folder) {
    char path[PATH_MAX];
    if (realpath(folder.c_str(), path) == nullptr) return folder;
    return path;
}

bool aiUsageWalkFolder(const std::string& root,
                       const std::function<AIUsageWalk(const std::string& path, bool isFolder)>& visit) {
    // Opened once just to tell a root that cannot be listed, which gives false, from a folder
    // further down, which is skipped.
    DIR* top = opendir(root.c_str());
    if (top == nullptr) return false;
    closedir(top);
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr) continue;
        std::vector<std::string> below;
        while (const dirent* entry = readdir(listing)) {
            // This also leaves out "." and "..", which would otherwise keep the walk going round.
            if (entry->d_name[0] == '.') continue;
            std::string path = folder;
            if (path.empty() || path.back() != '/') path += '/';
            path += entry->d_name;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems do not give the entry type. lstat() does not follow links, so a
            // link to a folder still counts as no folder and cannot lead the walk into a loop.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                isFolder = lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            }
            if (visit(path, isFolder) == AIUsageWalk::descend && isFolder) below.push_back(std::move(path));
        }
        // Closed before the walk goes deeper, so one listing is open at a time. Subfolders a and b
        // are then pushed as b, a, and a is popped first.
        closedir(listing);
        // Depth first, in listing order.
        folders.insert(folders.end(), below.rbegin(), below.rend());
    }
    return true;
}

int aiUsageOpenRegular(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. The type is checked on the
    // descriptor, so it is that of the file opened, even if the path is replaced meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int aiUsageOpenLog(const std::string& path) {
    const int fd = aiUsageOpenRegular(path);
    if (fd < 0) return -1;
    // Read once: the pages need not stay (the user's own cache is left alone).
    posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
    return fd;
}

AIUsageLineReader::~AIUsageLineReader() { release(); }

// aligned_alloc() wants a size that is a multiple of the alignment, and 1 MiB is 256 times 4096.
// If it fails, the result is null, read() returns its offset unchanged, and the next call tries
// again.
char* AIUsageLineReader::buffer() {
    // Page-aligned: the kernel copies a read into whole pages far faster.
    if (buffer_ == nullptr) buffer_ = static_cast<char*>(std::aligned_alloc(pageAlignment, chunkSize));
    return buffer_;
}

void AIUsageLineReader::release() {
    std::free(buffer_);
    // Lets buffer() allocate anew and makes a second release() harmless.
    buffer_ = nullptr;
}

// pread() leaves the descriptor's own position alone. A read interrupted by a signal is repeated;
// 0 at the end of the file and -1 on an error both end the loop in read().
long AIUsageLineReader::readAt(int fd, char* into, std::size_t count, std::uint64_t offset) {
    while (true) {
        const ssize_t got = pread(fd, into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

}  // namespace pellucor::kit
