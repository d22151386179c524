#pragma once

// One inotify instance read on a thread of its own: the kernel's change
// events of the watched folders and files, handed over in batches on that
// thread; and where a watched folder that went away is followed from until
// its path is back. The usage watches build on it.

#include <sys/inotify.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pellucor::kit {

class AIUsageInotify {
  public:
    struct Event {
        int watch = -1;
        std::uint32_t mask = 0;
        std::string name;
    };
    using Handler = std::function<void(const std::vector<Event>&)>;

    // None when the kernel gives no instance (out of instances).
    static std::unique_ptr<AIUsageInotify> make(Handler handler);
    // Ends the thread; once it returns the handler is not running.
    ~AIUsageInotify();
    AIUsageInotify(const AIUsageInotify&) = delete;
    AIUsageInotify& operator=(const AIUsageInotify&) = delete;

    // The watch's number, or -1. Any thread.
    int add(const std::string& path, std::uint32_t mask);
    void remove(int watch);

  private:
    AIUsageInotify(int descriptor, int wake, Handler handler);
    void read();

    int descriptor_;
    int wake_;
    Handler handler_;
    std::thread thread_;
};

// What a watch on the nearest existing folder above a path that is gone
// listens for: something made or moved in, or that folder itself going. Added
// to any mask the folder already has.
inline constexpr std::uint32_t aiUsageAwaitEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;

bool aiUsageIsFolder(const std::string& path);
// The nearest folder above `path` that exists; none for a relative path
// none of whose parents exists.
std::optional<std::string> aiUsageNearestFolder(const std::string& path);

}  // namespace pellucor::kit
