/*
 * Runs one inotify instance with a reader thread that sleeps in poll until the kernel has events
 * or the destructor signals an eventfd. What it drains goes to the handler as one batch on that
 * same thread. Watches go straight to the descriptor, so they can change while the thread is
 * blocked. Two helpers find the folder to follow while a path is absent.
 */
#include "kit/usage/engine/ai_usage_inotify.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/thread_name.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

std::unique_ptr<AIUsageInotify> AIUsageInotify::make(Handler handler) {
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return nullptr;
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        close(descriptor);
        return nullptr;
    }
    // From here the instance owns both descriptors, so the early return below closes them through
    // the destructor.
    std::unique_ptr<AIUsageInotify> watch(new AIUsageInotify(descriptor, wake, std::move(handler)));
    // Without a thread to read it the instance watches nothing: none, as
    // when the kernel gives none.
    auto thread = platform::startThread([watched = watch.get()] { watched->read(); });
    if (!thread) return nullptr;
    watch->thread_ = std::move(*thread);
    return watch;
}

AIUsageInotify::AIUsageInotify(int descriptor, int wake, Handler handler)
    : descriptor_(descriptor), wake_(wake), handler_(std::move(handler)) {}

// The order matters: the eventfd write wakes the blocked poll, the join waits out a running
// handler, and only then do the descriptors close, so the reader cannot poll a number the system
// has reused.
AIUsageInotify::~AIUsageInotify() {
    const std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    close(descriptor_);
    close(wake_);
}

int AIUsageInotify::add(const std::string& path, std::uint32_t mask) {
    return inotify_add_watch(descriptor_, path.c_str(), mask);
}

// A negative number is ignored, so callers can pass on the result of a failed add. The kernel
// answers a removal with an IN_IGNORED event for that number.
void AIUsageInotify::remove(int watch) {
    if (watch >= 0) inotify_rm_watch(descriptor_, watch);
}

void AIUsageInotify::read() {
    platform::setCurrentThreadName("app.ostermere.ai-usage.watch");
    alignas(inotify_event) char buffer[65536];
    while (true) {
        pollfd sources[2] = {{descriptor_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(sources, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before reading, so events still queued when the instance ends are dropped.
        if (sources[1].revents) return;
        std::vector<Event> events;
        // Reads until the non-blocking descriptor is empty, which turns a burst into one batch.
        while (true) {
            const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
            if (got <= 0) break;
            // Records vary in length: a 16-byte header with len 16 moves the offset by 32. The
            // name is padded with nulls, so it is read up to the first.
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
                inotify_event header;
                std::memcpy(&header, buffer + offset, sizeof header);
                const char* name = buffer + offset + sizeof(inotify_event);
                events.push_back(Event{header.wd, header.mask, header.len ? std::string(name) : std::string()});
                offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
            }
        }
        if (!events.empty()) handler_(events);
    }
}

bool aiUsageIsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// For "/a/b/c" it tries "/a/b", "/a", then "/". Trailing slashes go first, or "/a/b/" would give
// "/a/b" itself.
std::optional<std::string> aiUsageNearestFolder(const std::string& path) {
    std::string folder = path;
    while (true) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos) return aiUsageIsFolder(".") ? std::optional<std::string>(".") : std::nullopt;
        folder.resize(slash == 0 ? 1 : slash);
        if (aiUsageIsFolder(folder)) return folder;
        if (folder == "/") return std::nullopt;
    }
}

}  // namespace pellucor::kit
