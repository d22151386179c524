#pragma once

// Follows whole folder trees (every folder below, new ones too) and hands the
// changed file paths to its handler on the run loop, gathered over `latency`
// seconds so a burst of writes arrives as one call. Lost events (the
// kernel's queue overflowed, a watched root went away) set the must-rescan
// flag. A root is followed by its path: not made yet, deleted or moved away,
// it is waited for from the nearest folder above it, and once it is there
// its tree is watched and the flag set. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

class AIUsageFolderWatch {
  public:
    using Handler = std::function<void(const std::vector<std::string>& paths, bool mustRescan)>;

    AIUsageFolderWatch(std::vector<std::string> paths, double latency, Handler handler,
                       platform::RunLoop& loop = platform::RunLoop::main());
    ~AIUsageFolderWatch();
    AIUsageFolderWatch(const AIUsageFolderWatch&) = delete;
    AIUsageFolderWatch& operator=(const AIUsageFolderWatch&) = delete;

    // Whether it runs afterwards; false when no folder could be watched or
    // waited for.
    bool start();
    void stop();
    bool hasStream() const { return stream_ != nullptr; }

    const std::vector<std::string>& paths() const { return paths_; }
    double latency() const { return latency_; }

  private:
    struct Stream;

    std::vector<std::string> paths_;
    double latency_;
    Handler handler_;
    platform::RunLoop& loop_;
    std::shared_ptr<Stream> stream_;
};

// Follows one file through a source on its folder and one on the file, and
// calls its handler on the run loop only when the file really changed:
// another inode, size or modification time, or it appeared or went. The
// folder, once watched, is followed by its path as a folder watch's roots
// are.
class AIUsageFileWatch {
  public:
    struct Stamp {
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    AIUsageFileWatch(std::string path, std::function<void()> handler,
                     platform::RunLoop& loop = platform::RunLoop::main());
    ~AIUsageFileWatch();
    AIUsageFileWatch(const AIUsageFileWatch&) = delete;
    AIUsageFileWatch& operator=(const AIUsageFileWatch&) = delete;

    void start();
    void stop();
    bool hasFolderSource() const;
    bool hasFileSource() const;
    const std::string& path() const { return path_; }

  private:
    struct Sources;
    void check();
    void armFileSource();
    void followFolder(bool folderLost);

    std::string path_;
    std::function<void()> handler_;
    platform::RunLoop& loop_;
    std::shared_ptr<Sources> sources_;
    std::optional<Stamp> stamp_;
};

}  // namespace pellucor::kit
