#include "kit/media/nowplaying/media_helper_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>

#include "kit/media/nowplaying/line_reader.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

struct MediaHelperProcess::Shared {
    // The child, reaped by the reading thread; the lock keeps a signal
    // from reaching a process number that was reaped and given out again.
    std::mutex childLock;
    std::optional<platform::ChildProcess> child;
    bool reaped = false;

    std::mutex inputLock;
    int input = -1;
};

namespace {

std::atomic<std::uint64_t> nextSerial{1};

// Until the child has ended, without reaping it.
void waitForExit(pid_t pid, int pidfd) {
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
    } else {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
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
    auto spawned = platform::ChildProcess::spawn(options);
    if (!spawned) return nullptr;

    auto shared = std::make_shared<Shared>();
    platform::ChildProcess& child = shared->child.emplace(std::move(spawned.value()));
    const pid_t pid = child.pid();
    const int pidfd = child.waitDescriptor();
    const int output = child.standardOutput();
    if (withInput) shared->input = ::dup(child.standardInput());
    child.closeStandardInput();
    const std::uint64_t serial = nextSerial++;

    std::thread([shared, serial, pid, pidfd, output, onLines = std::move(onLines), onEnd = std::move(onEnd)] {
        LineReader reader;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            auto lines = reader.append(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (!lines.empty())
                platform::RunLoop::main().async(
                    [onLines, serial, lines = std::move(lines)]() mutable { onLines(serial, std::move(lines)); });
        }
        waitForExit(pid, pidfd);
        platform::ExitStatus status = platform::ExitStatus::unknown();
        {
            std::lock_guard guard(shared->childLock);
            shared->child->closeStandardOutput();
            status = shared->child->wait();
            shared->reaped = true;
        }
        platform::RunLoop::main().async([onEnd, serial, status] { onEnd(serial, status); });
    }).detach();
    return std::shared_ptr<MediaHelperProcess>(new MediaHelperProcess(serial, std::move(shared)));
}

MediaHelperProcess::MediaHelperProcess(std::uint64_t serial, std::shared_ptr<Shared> shared)
    : serial_(serial), shared_(std::move(shared)) {}

MediaHelperProcess::~MediaHelperProcess() { closeInput(); }

bool MediaHelperProcess::hasInput() const {
    std::lock_guard guard(shared_->inputLock);
    return shared_->input >= 0;
}

bool MediaHelperProcess::writeLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    std::lock_guard guard(shared_->inputLock);
    if (shared_->input < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(shared_->input, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void MediaHelperProcess::closeInput() {
    std::lock_guard guard(shared_->inputLock);
    if (shared_->input >= 0) ::close(shared_->input);
    shared_->input = -1;
}

void MediaHelperProcess::terminate() {
    std::lock_guard guard(shared_->childLock);
    if (!shared_->reaped) shared_->child->signal(SIGTERM);
}

}  // namespace pellucor::kit
