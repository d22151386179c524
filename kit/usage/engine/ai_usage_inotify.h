#pragma once

// One inotify instance read on a thread of its own: the kernel's change
// events of the watched folders and files, handed over in batches on that
// thread. The usage watches build on it.

#include <sys/inotify.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

}  // namespace pellucor::kit
