#include "platform/foundation/sqlite_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pellucor::platform {

int openWithoutBlocking(const char* path, int flags, int mode) {
    const int fd = ::open(path, flags | O_NONBLOCK, static_cast<mode_t>(mode));
    if (fd < 0) return fd;
    const auto refuse = [fd](int error) {
        ::close(fd);
        errno = error;
        return -1;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0) return refuse(errno);
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return refuse(EINVAL);
    if ((flags & O_NONBLOCK) == 0) {
        const int current = ::fcntl(fd, F_GETFL);
        if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) return refuse(errno);
    }
    return fd;
}

bool guardSQLiteFileOpens() {
    // A function's static is made once, and every caller waits for it: no
    // open of SQLite's in a guarded reader runs before the swap is done.
    static const bool guarded = [] {
        sqlite3_vfs* files = sqlite3_vfs_find("unix");
        if (files == nullptr || files->iVersion < 3 || files->xSetSystemCall == nullptr) return false;
        // Every unix file system of SQLite's shares this table.
        return files->xSetSystemCall(files, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutBlocking)) ==
               SQLITE_OK;
    }();
    return guarded;
}

}  // namespace pellucor::platform
