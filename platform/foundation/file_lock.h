#pragma once

// An exclusive advisory lock (flock) on a lock file, held for the object's life.

#include <chrono>
#include <functional>
#include <string>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

class FileLock {
  public:
    // Opens (creating with mode 0600, never through a symbolic link) and
    // locks `path`, waiting for other holders.
    static Result<FileLock, OSError> acquire(const std::string& path);
    // As acquire, but fails with EWOULDBLOCK at once when another holder has it.
    static Result<FileLock, OSError> tryAcquire(const std::string& path);
    // As acquire, but fails with EWOULDBLOCK once `deadline` has passed with
    // another holder still there. Polled every millisecond, on real time:
    // the holder is another process, which no test clock moves, and a
    // waiter that looked less often would lose nearly every race to a
    // holder that locks again at once.
    static Result<FileLock, OSError> acquire(const std::string& path, std::chrono::steady_clock::time_point deadline);
    // As the above, and fails with ECANCELED at the first poll that finds
    // `cancelled()` true while another holder has it (a free lock is still
    // taken): a request to end the process must not wait for the holder.
    static Result<FileLock, OSError> acquire(const std::string& path, std::chrono::steady_clock::time_point deadline,
                                             const std::function<bool()>& cancelled);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    bool isHeld() const { return fd_ >= 0; }
    void release();

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    static Result<FileLock, OSError> open(const std::string& path, bool wait);
    int fd_ = -1;
};

}  // namespace pellucor::platform
