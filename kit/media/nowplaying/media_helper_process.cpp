#include "kit/media/nowplaying/media_helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit/media/nowplaying/line_reader.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_start.h"

namespace pellucor::kit {

// What the main thread and the reading thread share, under `lock`. The
// reading thread alone owns the child, and alone closes the input pipe, so
// no descriptor or process number it waits on is closed or reused under it.
struct MediaHelperProcess::Shared {
    mutable std::mutex lock;
    int input = -1;
    bool closingInput = false;
    std::string queued;
    std::uint64_t drains = 0;
    // A batch of lines waits on the main loop: no read until it is taken.
    bool batchWaiting = false;
    bool stopRequested = false;
    double grace = terminationGrace;
    // An eventfd that ends the reading thread's poll; -1 once it ended.
    int wake = -1;

    void wakeLocked() const {
        const std::uint64_t one = 1;
        if (wake < 0) return;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
};

namespace {

std::atomic<std::uint64_t> nextSerial{1};

// Helpers whose reading thread has not reaped them yet. Never destroyed:
// a reading thread may still end while the program exits.
struct LiveHelpers {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
};
LiveHelpers& liveHelpers() {
    static auto* helpers = new LiveHelpers;
    return *helpers;
}

bool helperHasExited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Until the child has ended, without reaping it (so its process number,
// and its group's, stay ours to signal); at most `seconds` when ≥ 0.
bool awaitHelperExit(const platform::ChildProcess& child, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (helperHasExited(child.pid())) return true;
        int wait = child.waitDescriptor() >= 0 ? -1 : 5;
        if (seconds >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait = wait < 0 ? static_cast<int>(left.count()) : std::min<int>(wait, static_cast<int>(left.count()));
        }
        if (child.waitDescriptor() >= 0) {
            pollfd entry{child.waitDescriptor(), POLLIN, 0};
            ::poll(&entry, 1, wait);
        } else {
            ::poll(nullptr, 0, wait);
        }
    }
}

// Writes what waits as far as the pipe takes it; a helper gone drops it all.
void flushQueuedInput(MediaHelperProcess::Shared& shared) {
    while (!shared.queued.empty() && shared.input >= 0) {
        const ssize_t n = ::write(shared.input, shared.queued.data(), shared.queued.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            shared.queued.clear();
            ::close(shared.input);
            shared.input = -1;
            return;
        }
        shared.queued.erase(0, static_cast<std::size_t>(n));
        if (shared.queued.empty()) ++shared.drains;
    }
}

void readHelper(std::shared_ptr<MediaHelperProcess::Shared> shared, platform::ChildProcess child,
                std::optional<unsigned long long> started, std::uint64_t serial, MediaHelperProcess::Lines onLines,
                MediaHelperProcess::Ended onEnd) {
    LineReader reader;
    std::vector<char> buffer(65536);
    const int output = child.standardOutput();
    const int pidfd = child.waitDescriptor();
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    bool outputOpen = true, exited = false;
    for (;;) {
        bool waiting = false;
        int wake = -1, input = -1;
        {
            std::lock_guard guard(shared->lock);
            if (shared->closingInput && shared->input >= 0) {
                ::close(shared->input);
                shared->input = -1;
                shared->queued.clear();
            }
            if (shared->stopRequested) break;
            waiting = shared->batchWaiting;
            wake = shared->wake;
            // Polled by its number outside the lock: only this thread closes it.
            if (!shared->queued.empty()) input = shared->input;
        }
        pollfd entries[4];
        nfds_t count = 0;
        entries[count++] = {wake, POLLIN, 0};
        const nfds_t processEntry = pidfd >= 0 ? count++ : 0;
        if (pidfd >= 0) entries[processEntry] = {pidfd, POLLIN, 0};
        const nfds_t outputEntry = outputOpen && !waiting ? count++ : 0;
        if (outputEntry) entries[outputEntry] = {output, POLLIN, 0};
        const nfds_t inputEntry = input >= 0 ? count++ : 0;
        if (inputEntry) entries[inputEntry] = {input, POLLOUT, 0};
        if (::poll(entries, count, pidfd >= 0 ? -1 : 20) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (entries[0].revents) {
            std::uint64_t value = 0;
            [[maybe_unused]] auto taken = ::read(wake, &value, sizeof value);
        }
        if (inputEntry && entries[inputEntry].revents) {
            std::lock_guard guard(shared->lock);
            flushQueuedInput(*shared);
        }
        if (outputEntry && entries[outputEntry].revents) {
            const ssize_t n = ::read(output, buffer.data(), buffer.size());
            if (n > 0) {
                auto lines = reader.append(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                if (!lines.empty()) {
                    {
                        std::lock_guard guard(shared->lock);
                        shared->batchWaiting = true;
                    }
                    platform::RunLoop::main().async([shared, onLines, serial, lines = std::move(lines)]() mutable {
                        {
                            std::lock_guard guard(shared->lock);
                            shared->batchWaiting = false;
                            shared->wakeLocked();
                        }
                        onLines(serial, std::move(lines));
                    });
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                outputOpen = false;
            }
        }
        exited = pidfd >= 0 ? (entries[processEntry].revents != 0) : helperHasExited(child.pid());
        if (exited) break;
    }

    double grace = MediaHelperProcess::terminationGrace;
    {
        // The input goes first, as a stop closes it before the helper is asked to end.
        std::lock_guard guard(shared->lock);
        if (shared->input >= 0) ::close(shared->input);
        shared->input = -1;
        shared->queued.clear();
        grace = shared->grace;
    }
    if (!exited) {
        child.signal(SIGTERM);
        if (!awaitHelperExit(child, grace)) child.signal(SIGKILL);
        awaitHelperExit(child, -1);
    }
    // Whatever the helper left in its group goes with it, while its own
    // number still holds the group's.
    child.signal(SIGKILL);
    const platform::ExitStatus status = child.wait();
    child.closeStandardOutput();
    // And what left the group (setsid) came back to us when the helper ended.
    if (started) platform::endAdoptedOrphans(*started, grace, child.pid());
    {
        std::lock_guard guard(shared->lock);
        ::close(shared->wake);
        shared->wake = -1;
    }
    platform::RunLoop::main().async([onEnd, serial, status] { onEnd(serial, status); });
    auto& live = liveHelpers();
    {
        std::lock_guard guard(live.lock);
        --live.count;
    }
    live.changed.notify_all();
}

}  // namespace

std::shared_ptr<MediaHelperProcess> MediaHelperProcess::start(const std::vector<std::string>& arguments, bool withInput,
                                                              Lines onLines, Ended onEnd) {
    if (arguments.empty()) return nullptr;
    platform::ignoreBrokenPipes();
    platform::ProcessOptions options;
    options.executable = arguments.front();
    options.arguments = arguments;
    options.standardInput = withInput ? platform::ProcessStream::pipe() : platform::ProcessStream::inherit();
    options.standardOutput = platform::ProcessStream::pipe();
    options.standardError = platform::ProcessStream::null();
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    platform::becomeChildSubreaper();
    auto spawned = platform::ChildProcess::spawn(options);
    if (!spawned) return nullptr;
    platform::ChildProcess child = std::move(spawned.value());
    // What it starts starts later: the orphans to end are those.
    const auto started = platform::processStartTime(child.pid());

    auto shared = std::make_shared<Shared>();
    shared->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (withInput) {
        shared->input = ::fcntl(child.standardInput(), F_DUPFD_CLOEXEC, 3);
        if (shared->input >= 0) ::fcntl(shared->input, F_SETFL, ::fcntl(shared->input, F_GETFL) | O_NONBLOCK);
    }
    child.closeStandardInput();
    const std::uint64_t serial = nextSerial++;
    {
        std::lock_guard guard(liveHelpers().lock);
        ++liveHelpers().count;
    }
    auto owned = std::make_shared<platform::ChildProcess>(std::move(child));
    const auto reading =
        platform::startDetachedThread([shared, owned, started, serial, onLines = std::move(onLines), onEnd]() mutable {
            readHelper(shared, std::move(*owned), started, serial, std::move(onLines), std::move(onEnd));
        });
    if (!reading) {
        // Nothing would read it or see it end: it goes at once, with its group.
        owned->signal(SIGKILL);
        (void)owned->wait();
        if (shared->input >= 0) ::close(shared->input);
        if (shared->wake >= 0) ::close(shared->wake);
        {
            std::lock_guard guard(liveHelpers().lock);
            --liveHelpers().count;
        }
        liveHelpers().changed.notify_all();
        return nullptr;
    }
    return std::shared_ptr<MediaHelperProcess>(new MediaHelperProcess(serial, withInput, std::move(shared)));
}

bool MediaHelperProcess::waitUntilAllEnded(double seconds) {
    auto& live = liveHelpers();
    std::unique_lock guard(live.lock);
    return live.changed.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return live.count == 0; });
}

MediaHelperProcess::MediaHelperProcess(std::uint64_t serial, bool takesInput, std::shared_ptr<Shared> shared)
    : serial_(serial), takesInput_(takesInput), shared_(std::move(shared)) {}

MediaHelperProcess::~MediaHelperProcess() { closeInput(); }

bool MediaHelperProcess::hasInput() const {
    std::lock_guard guard(shared_->lock);
    return shared_->input >= 0 && !shared_->closingInput;
}

bool MediaHelperProcess::writeLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    std::lock_guard guard(shared_->lock);
    if (shared_->input < 0 || shared_->closingInput) return false;
    if (shared_->queued.empty()) {
        ssize_t n;
        do {
            n = ::write(shared_->input, bytes.data(), bytes.size());
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(bytes.size())) return true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // A line begun must be ended, or the helper would read two as one.
        if (n <= 0 && bytes.size() > inputLimit) return false;
        if (n > 0) bytes.erase(0, static_cast<std::size_t>(n));
    } else if (shared_->queued.size() + bytes.size() > inputLimit) {
        return false;
    }
    shared_->queued += bytes;
    shared_->wakeLocked();
    return true;
}

std::size_t MediaHelperProcess::queuedInputBytes() const {
    std::lock_guard guard(shared_->lock);
    return shared_->queued.size();
}

std::uint64_t MediaHelperProcess::inputDrains() const {
    std::lock_guard guard(shared_->lock);
    return shared_->drains;
}

void MediaHelperProcess::closeInput() {
    std::lock_guard guard(shared_->lock);
    if (shared_->input < 0) return;
    shared_->closingInput = true;
    shared_->wakeLocked();
}

void MediaHelperProcess::terminate(double grace) {
    std::lock_guard guard(shared_->lock);
    shared_->stopRequested = true;
    shared_->grace = grace;
    shared_->wakeLocked();
}

}  // namespace pellucor::kit
