/*
 * Takes an flock on a lock file and ties it to a movable object that owns the descriptor. The
 * waiting and the single-try forms differ only in one flag given to a common opener; the deadline
 * forms repeat the single try with a short sleep between. A failure to lock closes the descriptor
 * before it is reported.
 */
#include "platform/foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace pellucor::platform {

Result<FileLock, OSError> FileLock::acquire(const std::string& path) { return open(path, true); }

Result<FileLock, OSError> FileLock::tryAcquire(const std::string& path) { return open(path, false); }

Result<FileLock, OSError> FileLock::acquire(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    return acquire(path, deadline, [] { return false; });
}

Result<FileLock, OSError> FileLock::acquire(const std::string& path, std::chrono::steady_clock::time_point deadline,
                                            const std::function<bool()>& cancelled) {
    for (;;) {
        // The try comes before both checks, so a deadline already past still gets one attempt, and
        // cancellation wins over the deadline when both hold.
        auto lock = open(path, false);
        if (lock || lock.error().code != EWOULDBLOCK) return lock;
        if (cancelled()) return fail(OSError{ECANCELED, "stopped waiting for the lock " + path});
        if (std::chrono::steady_clock::now() >= deadline) return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Result<FileLock, OSError> FileLock::open(const std::string& path, bool wait) {
    // A link at the path is refused rather than followed: the lock file
    // lives beside the user's files, and following a planted link would
    // create or lock whatever it names.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return fail(OSError::fromErrno("cannot open the lock file " + path));
    int operation = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        // A signal handler can interrupt the wait; the lock is then asked for again.
        if (errno == EINTR) continue;
        // errno is read before close can overwrite it.
        OSError error = OSError::fromErrno("cannot lock " + path);
        ::close(fd);
        return fail(error);
    }
    return FileLock(fd);
}

// The source is left with -1, so its destructor closes nothing and the lock has one owner.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    // Closing the descriptor drops the flock.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace pellucor::platform
