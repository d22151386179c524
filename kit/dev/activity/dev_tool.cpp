/*
 * Runs a command-line tool in its own process group, feeds it optional input, collects its output
 * up to a limit and ends it when its time runs out. The work happens on the calling thread in
 * attempt, where one poll loop serves the pipes, the deadlines and the child's end together. run
 * drops the reason of a failed start, and runInBackground moves run to another thread and hands
 * its result to the main loop. The child is reaped only after the loop, so signals go out while
 * its pid is still its own.
 */
#include "kit/dev/activity/dev_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/dev/activity/dev_text.h"
#include "platform/foundation/process.h"
#include "platform/foundation/run_loop.h"

extern char** environ;

namespace pellucor::kit {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// Keeps the conversion to clock ticks from overflowing: anything not finite or above ten million
// seconds, about 115 days, becomes that maximum, and a negative time becomes zero.
TimePoint after(TimePoint from, double seconds) {
    if (!std::isfinite(seconds) || seconds > 1e7) seconds = 1e7;
    if (seconds < 0) seconds = 0;
    return from + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// Gives poll its timeout, where -1 means no limit. The cast cuts fractions off, so one is added:
// 2.4 ms left gives 3, since waking at 2 would make the loop spin until the deadline. A wait cut
// to 1,000 seconds is harmless, as the loop works it out again.
int millisecondsUntil(std::optional<TimePoint> deadline, TimePoint now) {
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1'000'000));
}

// Whether the child has ended, leaving it unreaped: while its zombie lasts,
// its pid and group id cannot be given to another process, so signalling the
// group stays safe.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    // With WNOHANG a child still running also returns 0 but leaves si_pid at zero, hence the
    // cleared struct and the comparison. ECHILD means there is no child left to wait for, which
    // counts as ended.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

// Needed for the child's input: a blocking write larger than the pipe's room would stall here
// while the child, itself stuck on a full output pipe, waits for us to read.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::string> environmentEntries(const DevTool::Environment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    return entries;
}

// Reads what one pipe has now into `sink`, up to the limit; false at its end.
bool readInto(int fd, std::string& sink, bool& cut) {
    char buffer[65536];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    // The inner minimum keeps the unsigned subtraction from wrapping. Bytes beyond the limit are
    // still read and thrown away, so the child does not block on a full pipe.
    const size_t room = DevTool::outputLimit - std::min(DevTool::outputLimit, sink.size());
    const size_t kept = std::min(room, static_cast<size_t>(n));
    sink.append(buffer, kept);
    if (kept < static_cast<size_t>(n)) cut = true;
    return true;
}

}  // namespace

std::string DevToolRun::text() const { return decodedUtf8(output); }

std::optional<std::string> DevTool::firstExecutable(const std::vector<std::string>& candidates) {
    for (const auto& path : candidates) {
        struct stat info {};
        // The file type is checked too, because a directory can pass the X_OK test. stat follows
        // symbolic links, so a link to an executable file counts.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

// Builds paths in search order without looking at the disk. Relative and empty folders are
// skipped: "/usr/bin/:bin::/" with the name "git" gives "/usr/bin/git" and "/git".
std::vector<std::string> DevTool::searchPathCandidates(std::string_view searchPath, const std::string& name) {
    std::vector<std::string> found;
    while (!searchPath.empty()) {
        const auto colon = searchPath.find(':');
        std::string folder(searchPath.substr(0, colon));
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
        if (folder.starts_with('/')) found.push_back((folder == "/" ? "" : folder) + "/" + name);
        if (colon == std::string_view::npos) break;
        searchPath.remove_prefix(colon + 1);
    }
    return found;
}

DevTool::Environment DevTool::environment(const Overrides& overrides) {
    Environment base;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // Splits at the first equals sign, so a value may contain more of them. If a name occurs
        // twice, emplace keeps the first.
        base.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment(overrides, std::move(base));
}

DevTool::Environment DevTool::environment(const Overrides& overrides, Environment base) {
    // An override without a value removes the variable. Removing PATH this way brings in the
    // default search path below.
    for (const auto& [name, value] : overrides) {
        if (value)
            base[name] = *value;
        else
            base.erase(name);
    }
    auto found = base.find("PATH");
    std::string path = found == base.end() ? defaultSearchPath : found->second;
    // Missing folders go at the end, so the folders already in PATH are searched first. Whole
    // entries are compared, so a folder is not taken as present because a longer path begins with
    // it.
    for (std::string_view folder : toolFolders) {
        bool present = false;
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            if (std::string_view(path).substr(start, end - start) == folder) present = true;
            start = end + 1;
        }
        if (!present) path += ":" + std::string(folder);
    }
    base["PATH"] = path;
    return base;
}

std::optional<DevToolRun> DevTool::run(const std::string& path, const std::vector<std::string>& arguments,
                                       const std::optional<Environment>& environment,
                                       const std::optional<std::string>& input, double timeout, Timing timing) {
    auto attempted = attempt(path, arguments, environment, input, timeout, timing);
    if (!attempted) return std::nullopt;
    return std::move(attempted).value();
}

platform::Result<DevToolRun, platform::OSError> DevTool::attempt(const std::string& path,
                                                                 const std::vector<std::string>& arguments,
                                                                 const std::optional<Environment>& environment,
                                                                 const std::optional<std::string>& input,
                                                                 double timeout, Timing timing) {
    // A location, never a name to look up.
    if (path.empty() || path.front() != '/') return platform::fail(platform::OSError{ENOENT, "not an absolute path"});
    platform::ProcessOptions options;
    options.executable = path;
    // By convention the first argument is the program itself; the caller's arguments follow it.
    options.arguments.push_back(path);
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (environment) options.environment = environmentEntries(*environment);
    options.standardInput = input ? platform::ProcessStream::pipe() : platform::ProcessStream::null();
    options.standardOutput = platform::ProcessStream::pipe();
    options.standardError = platform::ProcessStream::pipe();
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    auto spawned = platform::ChildProcess::spawn(options);
    if (!spawned) return platform::fail(spawned.error());
    platform::ChildProcess child = std::move(spawned).value();
    const pid_t pid = child.pid();

    DevToolRun result;
    size_t written = 0;
    if (input) setNonBlocking(child.standardInput());
    // There is nothing to write, so the child sees the end of its input at once.
    if (input && input->empty()) child.closeStandardInput();

    // With a timeout of 10 seconds and a grace of 2, SIGTERM goes out at 10 and SIGKILL at 12 if
    // the child is still there. A phase only moves forward, so each of these signals is sent once.
    enum class Phase { running, terminating, killed } phase = Phase::running;
    const TimePoint deadline = after(SteadyClock::now(), timeout);
    std::optional<TimePoint> killAt;
    std::optional<TimePoint> stopReadingAt;
    bool ended = false;

    for (;;) {
        if (!ended) ended = hasEnded(pid);
        TimePoint now = SteadyClock::now();
        if (!ended) {
            if (phase == Phase::running && now >= deadline) {
                result.timedOut = true;
                child.signal(SIGTERM);
                phase = Phase::terminating;
                killAt = after(now, timing.grace);
            } else if (phase == Phase::terminating && now >= *killAt) {
                child.signal(SIGKILL);
                phase = Phase::killed;
            }
        } else if (!stopReadingAt && (phase != Phase::running || now >= deadline)) {
            // The child has ended but its group may still hold the pipes:
            // end the group, then read only a little longer.
            child.signal(SIGKILL);
            stopReadingAt = after(now, timing.drain);
        }
        if (ended && child.standardInput() >= 0) child.closeStandardInput();
        // The child's end alone is not enough: output it left in the pipes is read until both are
        // at their end.
        if (ended && child.standardOutput() < 0 && child.standardError() < 0) break;
        if (stopReadingAt && now >= *stopReadingAt) break;

        // Picks the next moment at which the state can change by time alone. After SIGKILL there
        // is none, and only the child's end or its pipes wake the loop.
        std::optional<TimePoint> wake = stopReadingAt;
        if (!wake && phase == Phase::running) wake = deadline;
        if (!wake && phase == Phase::terminating) wake = killAt;

        pollfd entries[4];
        nfds_t count = 0;
        const int outputs[2] = {child.standardOutput(), child.standardError()};
        for (int fd : outputs)
            if (fd >= 0) entries[count++] = {fd, POLLIN, 0};
        if (child.standardInput() >= 0) entries[count++] = {child.standardInput(), POLLOUT, 0};
        int wait = millisecondsUntil(wake, now);
        if (!ended) {
            // The descriptor lets poll wake when the child ends. Without one, the loop asks at
            // least every 5 ms. The descriptor's event is not handled below, since the check at
            // the top of the loop sees the end.
            if (child.waitDescriptor() >= 0)
                entries[count++] = {child.waitDescriptor(), POLLIN, 0};
            else
                wait = wait < 0 ? 5 : std::min(wait, 5);
        }
        int ready = ::poll(entries, count, wait);
        if (ready < 0 && errno != EINTR) {
            child.signal(SIGKILL);
            break;
        }
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            // poll also reports hang-ups and errors that were not asked for. They take the same
            // path, where the read or write finds the end and closes the pipe.
            if (entries[i].revents == 0) continue;
            const int fd = entries[i].fd;
            if (fd == child.standardOutput()) {
                if (!readInto(fd, result.output, result.outputCut)) child.closeStandardOutput();
            } else if (fd == child.standardError()) {
                if (!readInto(fd, result.errors, result.outputCut)) child.closeStandardError();
            } else if (fd == child.standardInput()) {
                // A write may take only part of the input, so the rest goes out in later rounds,
                // and the pipe is closed after the last byte to let the child see the end.
                ssize_t n = ::write(fd, input->data() + written, input->size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                // A child that closed its input early is no failure of ours.
                if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input->size())
                    child.closeStandardInput();
            }
        }
    }
    // The pipes are closed before the wait, which reaps the child and frees its pid; no signal may
    // be sent after it.
    child.closeStandardInput();
    child.closeStandardOutput();
    child.closeStandardError();
    const platform::ExitStatus status = child.wait();
    result.status = status.value;
    // Errors are decoded once here, when complete, so a character split between two reads stays
    // whole. The output stays as raw bytes, and text() decodes it on request.
    result.errors = decodedUtf8(result.errors);
    return result;
}

void DevTool::runInBackground(std::string path, std::vector<std::string> arguments,
                              std::optional<Environment> environment, double timeout,
                              std::function<void(std::optional<DevToolRun>)> completion) {
    // No thread, no run: the tool could not be started, as when it is missing.
    readInBackground<std::optional<DevToolRun>>(
        [path = std::move(path), arguments = std::move(arguments), environment = std::move(environment), timeout] {
            // The closure owns the path, arguments and environment because the run outlasts this
            // call.
            return run(path, arguments, environment, std::nullopt, timeout);
        },
        std::move(completion), [](const std::string&) { return std::optional<DevToolRun>(); });
}

}  // namespace pellucor::kit
