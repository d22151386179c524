#include "platform/foundation/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/files.h"
#include "platform/foundation/thread_start.h"

extern char** environ;

namespace pellucor::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

int openPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Milliseconds left until `deadline`, for poll; -1 for no deadline.
int millisecondsUntil(std::optional<SteadyClock::time_point> deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1'000'000));
}

SteadyClock::time_point after(double seconds) {
    if (!std::isfinite(seconds) || seconds > 1e7) seconds = 1e7;
    if (seconds < 0) seconds = 0;
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

struct SpawnParts {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnParts() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnParts() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const auto& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// Every child started and not yet reaped, so an interrupted run can end them
// all. Reaping happens under the same lock, so a listed pid is never one the
// kernel has handed to another process.
struct LiveChildren {
    std::mutex mutex;
    std::map<pid_t, bool> leadsGroup;
    // Spawns under way, whose children are not listed yet.
    int spawning = 0;
    // Told when a child is listed, so the watch on descendants wakes.
    std::condition_variable listed;

    static LiveChildren& shared() {
        // Never destroyed: a thread may end the children while the process exits.
        static auto* children = new LiveChildren;
        return *children;
    }
};

// Sends `signal` to each listed child (its group when it leads one) for which
// `chosen` holds; returns how many were sent.
template <typename Choice>
int signalLiveChildren(int signal, Choice chosen) {
    auto& children = LiveChildren::shared();
    std::lock_guard guard(children.mutex);
    int sent = 0;
    for (const auto& [pid, group] : children.leadsGroup) {
        if (!chosen(pid)) continue;
        ::kill(group ? -pid : pid, signal);
        ++sent;
    }
    return sent;
}

// A process's parent and start time, from the fields after its name in
// /proc/PID/stat (the name may hold spaces and parentheses).
struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    unsigned long long started = 0;
};

std::optional<ProcessStat> readProcessStat(pid_t pid) {
    const auto text = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!text) return std::nullopt;
    const auto nameEnd = text->rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    // After the name: state, parent, …, the start time as the 20th field.
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(*text).substr(nameEnd + 1);
    while (fields.size() < 20) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const auto end = std::min(rest.find(' '), rest.size());
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    ProcessStat stat;
    const auto parse = [](std::string_view field, auto& value) {
        return std::from_chars(field.data(), field.data() + field.size(), value).ec == std::errc();
    };
    if (fields[0].size() != 1 || !parse(fields[1], stat.parent) || !parse(fields[19], stat.started))
        return std::nullopt;
    stat.state = fields[0][0];
    return stat;
}

// Calls `visit` with each process's number, for at most 65,536 of them.
template <typename Visit>
void forEachProcess(Visit visit) {
    constexpr std::size_t processLimit = 1 << 16;
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error), end;
    for (std::size_t seen = 0; !error && entries != end && seen < processLimit; entries.increment(error), ++seen) {
        const auto name = entries->path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr == name.data() + name.size()) visit(pid);
    }
}

// Each process's children: from the kernel's list of each of its threads'
// children, or on a kernel that keeps none from every process's parent.
class ProcessChildren {
  public:
    ProcessChildren() {
        static const bool listed = ::access("/proc/thread-self/children", R_OK) == 0;
        if (listed) return;
        everyParent_.emplace();
        forEachProcess([&](pid_t pid) {
            if (const auto stat = readProcessStat(pid)) everyParent_->emplace(stat->parent, pid);
        });
    }

    std::vector<pid_t> of(pid_t parent) const {
        std::vector<pid_t> found;
        if (everyParent_) {
            const auto [first, last] = everyParent_->equal_range(parent);
            for (auto entry = first; entry != last; ++entry)
                found.push_back(entry->second);
            return found;
        }
        std::error_code error;
        std::filesystem::directory_iterator tasks("/proc/" + std::to_string(parent) + "/task", error), end;
        for (; !error && tasks != end; tasks.increment(error)) {
            const auto text = readFile(tasks->path().string() + "/children", 1 << 20);
            if (!text) continue;
            const char* at = text->data();
            const char* const stop = at + text->size();
            while (at < stop) {
                pid_t pid = 0;
                const auto read = std::from_chars(at, stop, pid);
                if (read.ec == std::errc()) found.push_back(pid);
                at = read.ptr == at ? at + 1 : read.ptr;
            }
        }
        return found;
    }

  private:
    std::optional<std::multimap<pid_t, pid_t>> everyParent_;
};

// A process seen in the tree of a child ChildProcess started (its root),
// known by its start time so that a number handed on is not taken for it.
struct Descendant {
    unsigned long long started = 0;
    pid_t root = 0;
    unsigned long long rootStarted = 0;
};

// What descends from the children ChildProcess started, noted while it is
// still in their trees: once its parent ends and it comes back to us, the
// subreaper, it is known for what that child left, whichever group or
// session it went to (ours too).
struct NotedDescendants {
    // Held through a whole look, so two looks never undo each other.
    std::mutex mutex;
    std::map<pid_t, Descendant> noted;

    static NotedDescendants& shared() {
        static auto* descendants = new NotedDescendants;
        return *descendants;
    }
};

// Our children that ChildProcess did not start and that are what `root` (a
// child of ours that started at `since`; any with 0) left: noted in its tree,
// or never noted, outside our own group and started at or after `since` or
// already ended. None while a spawn is under way, when one of them may be its
// child.
std::optional<std::vector<pid_t>> adoptedChildren(unsigned long long since, pid_t root) {
    const pid_t self = ::getpid();
    bool spawning = false;
    {
        auto& children = LiveChildren::shared();
        std::lock_guard guard(children.mutex);
        spawning = children.spawning > 0;
    }
    std::vector<std::pair<pid_t, ProcessStat>> ours;
    forEachProcess([&](pid_t pid) {
        const auto stat = readProcessStat(pid);
        if (stat && stat->parent == self) ours.emplace_back(pid, *stat);
    });
    std::vector<pid_t> found;
    const pid_t ownGroup = ::getpgrp();
    {
        auto& descendants = NotedDescendants::shared();
        std::lock_guard guard(descendants.mutex);
        for (const auto& [pid, stat] : ours) {
            const auto noted = descendants.noted.find(pid);
            if (noted != descendants.noted.end() && noted->second.started == stat.started) {
                if (root == 0 || (noted->second.root == root && noted->second.rootStarted == since))
                    found.push_back(pid);
            } else if ((stat.started >= since || stat.state == 'Z') && ::getpgid(pid) != ownGroup) {
                // Never seen in a tree: one still in our own group is one we
                // started ourselves (popen, system).
                found.push_back(pid);
            }
        }
    }
    // With no spawn under way now, or when the scan began, every child
    // ChildProcess started is listed.
    auto& children = LiveChildren::shared();
    std::lock_guard guard(children.mutex);
    if (children.spawning > 0 || spawning) return std::nullopt;
    std::erase_if(found, [&](pid_t pid) { return children.leadsGroup.contains(pid); });
    return found;
}

bool childHasEnded(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT: the owner reaps it, not us.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == pid;
}

}  // namespace

void endLiveChildren(double grace) {
    int running = signalLiveChildren(SIGTERM, [](pid_t pid) { return !childHasEnded(pid); });
    const auto deadline = after(grace);
    while (running > 0 && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto& children = LiveChildren::shared();
        std::lock_guard guard(children.mutex);
        running = 0;
        for (const auto& entry : children.leadsGroup)
            running += childHasEnded(entry.first) ? 0 : 1;
    }
    // The groups of ended leaders too: what they started goes with them.
    signalLiveChildren(SIGKILL, [](pid_t) { return true; });
}

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

void noteDescendants() {
    std::vector<pid_t> roots;
    {
        auto& children = LiveChildren::shared();
        std::lock_guard guard(children.mutex);
        for (const auto& entry : children.leadsGroup)
            roots.push_back(entry.first);
    }
    auto& descendants = NotedDescendants::shared();
    std::lock_guard guard(descendants.mutex);
    struct Node {
        pid_t pid;
        Descendant origin;
    };
    std::vector<Node> walk;
    for (const pid_t root : roots)
        if (const auto stat = readProcessStat(root)) walk.push_back({root, {0, root, stat->started}});
    // Those noted before are walked again, gone ones dropped: what one starts
    // once it has come back to us is its root's too.
    std::map<pid_t, Descendant> now;
    for (const auto& [pid, descendant] : descendants.noted) {
        const auto stat = readProcessStat(pid);
        if (!stat || stat->started != descendant.started) continue;
        now.emplace(pid, descendant);
        walk.push_back({pid, descendant});
    }
    if (walk.empty()) {
        descendants.noted.clear();
        return;
    }
    constexpr std::size_t walkLimit = 1 << 14;
    const ProcessChildren children;
    for (std::size_t next = 0; next < walk.size() && walk.size() < walkLimit; ++next) {
        const Node node = walk[next];
        for (const pid_t child : children.of(node.pid)) {
            if (now.contains(child)) continue;
            const auto stat = readProcessStat(child);
            if (!stat || stat->parent != node.pid) continue;
            Descendant descendant = node.origin;
            descendant.started = stat->started;
            now.emplace(child, descendant);
            walk.push_back({child, descendant});
        }
    }
    descendants.noted = std::move(now);
}

void becomeChildSubreaper() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        // Looks while there are children to look under; the signal mask is
        // the caller's, so it takes no signal of the program's. Without a
        // thread, what leaves a child's group is found only as it ends.
        (void)startDetachedThread([] {
            auto& children = LiveChildren::shared();
            for (;;) {
                {
                    std::unique_lock lock(children.mutex);
                    children.listed.wait_for(lock, std::chrono::seconds(1),
                                             [&] { return !children.leadsGroup.empty(); });
                }
                noteDescendants();
                std::this_thread::sleep_for(std::chrono::duration<double>(descendantLook));
            }
        });
    });
}

std::optional<unsigned long long> processStartTime(pid_t pid) {
    const auto stat = readProcessStat(pid);
    if (!stat) return std::nullopt;
    return stat->started;
}

int endAdoptedOrphans(unsigned long long since, double grace, pid_t root) {
    const auto deadline = after(grace);
    int ended = 0;
    std::vector<pid_t> ending;
    for (;;) {
        // What an orphan started is noted before the orphan goes.
        noteDescendants();
        const auto adopted = adoptedChildren(since, root);
        for (const pid_t pid : adopted.value_or(std::vector<pid_t>{})) {
            if (std::ranges::find(ending, pid) != ending.end()) continue;
            // Only we wait for it, so its number stays its own until we reap it.
            if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ending.push_back(pid);
            ++ended;
        }
        std::erase_if(ending, [](pid_t pid) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            return done == pid || (done < 0 && errno == ECHILD);
        });
        // What an orphan left comes back once it is reaped: look again.
        if (ending.empty()) {
            const auto left = adoptedChildren(since, root);
            if (left && left->empty()) return ended;
        }
        if (SteadyClock::now() >= deadline) return ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ExitStatus ExitStatus::fromWaitStatus(int status) {
    if (WIFSIGNALED(status)) return {Kind::signalled, WTERMSIG(status)};
    return {Kind::exited, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

Result<ChildProcess, OSError> ChildProcess::spawn(const ProcessOptions& options) {
    ignoreBrokenPipes();
    if (options.arguments.empty()) return fail(OSError{EINVAL, "no arguments for " + options.executable});

    SpawnParts parts;
    ChildProcess child;
    // Our ends, closed again unless the spawn succeeds.
    int childEnds[3] = {-1, -1, -1};
    auto cleanUp = [&] {
        for (int& fd : childEnds)
            closeQuietly(fd);
    };

    const ProcessStream* streams[3] = {&options.standardInput, &options.standardOutput, &options.standardError};
    int* ours[3] = {&child.input_, &child.output_, &child.error_};
    for (int target = 0; target < 3; ++target) {
        const ProcessStream& stream = *streams[target];
        switch (stream.kind) {
            case ProcessStream::Kind::inherit:
                break;
            case ProcessStream::Kind::null:
                posix_spawn_file_actions_addopen(&parts.actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                                 0);
                break;
            case ProcessStream::Kind::pipe: {
                int ends[2];
                // Close-on-exec, so a child started meanwhile by another thread
                // never holds our ends open.
                if (::pipe2(ends, O_CLOEXEC) != 0) {
                    OSError error = OSError::fromErrno("cannot create a pipe");
                    cleanUp();
                    return fail(error);
                }
                int childEnd = target == 0 ? ends[0] : ends[1];
                *ours[target] = target == 0 ? ends[1] : ends[0];
                childEnds[target] = childEnd;
                posix_spawn_file_actions_adddup2(&parts.actions, childEnd, target);
                break;
            }
            case ProcessStream::Kind::descriptor:
                posix_spawn_file_actions_adddup2(&parts.actions, stream.descriptor, target);
                break;
        }
    }
    if (options.workingFolder) posix_spawn_file_actions_addchdir_np(&parts.actions, options.workingFolder->c_str());
    // Linux has no close-by-default flag: close everything above the three.
    posix_spawn_file_actions_addclosefrom_np(&parts.actions, 3);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // Our blocked termination signals and ignored SIGPIPE are ours alone.
    sigset_t empty, everything;
    sigemptyset(&empty);
    sigfillset(&everything);
    sigdelset(&everything, SIGKILL);
    sigdelset(&everything, SIGSTOP);
    posix_spawnattr_setsigmask(&parts.attributes, &empty);
    posix_spawnattr_setsigdefault(&parts.attributes, &everything);
    if (options.grouping == ProcessOptions::Grouping::session) {
        flags |= POSIX_SPAWN_SETSID;
    } else if (options.grouping == ProcessOptions::Grouping::processGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&parts.attributes, 0);
    }
    posix_spawnattr_setflags(&parts.attributes, flags);

    auto argv = pointers(options.arguments);
    std::vector<char*> envp;
    if (options.environment) envp = pointers(*options.environment);
    char** environment = options.environment ? envp.data() : environ;

    pid_t pid = -1;
    bool searchPath = options.executable.find('/') == std::string::npos;
    // Counted while it is started and not yet listed: a look for orphans
    // meanwhile could take it for one, and waits instead.
    auto& children = LiveChildren::shared();
    {
        std::lock_guard guard(children.mutex);
        ++children.spawning;
    }
    int result = searchPath ? ::posix_spawnp(&pid, options.executable.c_str(), &parts.actions, &parts.attributes,
                                             argv.data(), environment)
                            : ::posix_spawn(&pid, options.executable.c_str(), &parts.actions, &parts.attributes,
                                            argv.data(), environment);
    cleanUp();
    {
        std::lock_guard guard(children.mutex);
        --children.spawning;
        if (result == 0) children.leadsGroup[pid] = options.grouping != ProcessOptions::Grouping::none;
    }
    if (result == 0) children.listed.notify_all();
    if (result != 0) return fail(OSError::fromErrno("cannot start " + options.executable, result));

    child.pid_ = pid;
    child.leadsGroup_ = options.grouping != ProcessOptions::Grouping::none;
    child.pidfd_ = openPidDescriptor(pid);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      leadsGroup_(other.leadsGroup_),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        closeAll();
        pid_ = std::exchange(other.pid_, -1);
        leadsGroup_ = other.leadsGroup_;
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
        error_ = std::exchange(other.error_, -1);
        pidfd_ = std::exchange(other.pidfd_, -1);
        status_ = other.status_;
    }
    return *this;
}

ChildProcess::~ChildProcess() { closeAll(); }

void ChildProcess::closeAll() {
    closeQuietly(input_);
    closeQuietly(output_);
    closeQuietly(error_);
    closeQuietly(pidfd_);
}

void ChildProcess::closeStandardInput() { closeQuietly(input_); }
void ChildProcess::closeStandardOutput() { closeQuietly(output_); }
void ChildProcess::closeStandardError() { closeQuietly(error_); }

std::optional<ExitStatus> ChildProcess::tryWait() {
    if (status_ || pid_ < 0) return status_;
    int raw = 0;
    pid_t done;
    auto& children = LiveChildren::shared();
    std::lock_guard guard(children.mutex);
    do {
        done = ::waitpid(pid_, &raw, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) {
        status_ = ExitStatus::fromWaitStatus(raw);
        closeQuietly(pidfd_);
    } else if (done < 0 && errno == ECHILD) {
        // Reaped elsewhere (a SIGCHLD handler of the program): how it ended is
        // unknown, which must not read as success.
        status_ = ExitStatus::unknown();
    }
    if (status_) children.leadsGroup.erase(pid_);
    return status_;
}

ExitStatus ChildProcess::wait() {
    while (!tryWait()) {
        // Waits without reaping: the reap is tryWait's, under the lock.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno != EINTR) {
            auto& children = LiveChildren::shared();
            std::lock_guard guard(children.mutex);
            children.leadsGroup.erase(pid_);
            status_ = ExitStatus::unknown();
        }
    }
    return *status_;
}

std::optional<ExitStatus> ChildProcess::waitFor(double seconds) {
    auto deadline = after(seconds);
    for (;;) {
        if (auto done = tryWait()) return done;
        int left = millisecondsUntil(deadline);
        if (left == 0) return std::nullopt;
        if (pidfd_ >= 0) {
            pollfd entry{pidfd_, POLLIN, 0};
            ::poll(&entry, 1, left);
        } else {
            // No pidfd on this kernel: look again every few milliseconds.
            ::poll(nullptr, 0, std::min(left, 5));
        }
    }
}

void ChildProcess::signal(int signal) {
    if (pid_ <= 0 || status_) return;
    ::kill(leadsGroup_ ? -pid_ : pid_, signal);
}

ExitStatus ChildProcess::terminate(double grace) {
    if (auto done = tryWait()) return *done;
    signal(SIGTERM);
    if (auto done = waitFor(grace)) return *done;
    signal(SIGKILL);
    return wait();
}

Result<ProcessOutput, OSError> runProcess(ProcessOptions options, double timeout, double grace) {
    options.standardOutput = ProcessStream::pipe();
    options.standardError = ProcessStream::pipe();
    if (options.grouping == ProcessOptions::Grouping::none) options.grouping = ProcessOptions::Grouping::processGroup;
    auto spawned = ChildProcess::spawn(options);
    if (!spawned) return fail(spawned.error());
    ChildProcess child = std::move(spawned).value();

    ProcessOutput output;
    enum class Phase { running, terminating, killed } phase = Phase::running;
    auto deadline = after(timeout);
    std::optional<SteadyClock::time_point> killAt;

    std::string* sinks[2] = {&output.standardOutput, &output.standardError};
    for (;;) {
        int fds[2] = {child.standardOutput(), child.standardError()};
        bool ended = child.tryWait().has_value();
        if (ended && fds[0] < 0 && fds[1] < 0) break;

        if (phase == Phase::running && SteadyClock::now() >= deadline) {
            output.timedOut = !ended;
            if (ended) {
                // The child ended but something it started still holds the
                // pipes: end the group and keep what was read.
                ::kill(-child.pid(), SIGKILL);
                break;
            }
            child.signal(SIGTERM);
            phase = Phase::terminating;
            killAt = after(grace);
        }
        if (phase == Phase::terminating && !ended && SteadyClock::now() >= *killAt) {
            child.signal(SIGKILL);
            phase = Phase::killed;
        }
        if (ended && phase != Phase::running) {
            ::kill(-child.pid(), SIGKILL);
            break;
        }

        pollfd entries[3];
        int count = 0;
        for (int fd : fds) {
            if (fd >= 0) entries[count++] = {fd, POLLIN, 0};
        }
        int pidIndex = -1;
        if (!ended && child.waitDescriptor() >= 0) {
            pidIndex = count;
            entries[count++] = {child.waitDescriptor(), POLLIN, 0};
        }
        std::optional<SteadyClock::time_point> wake = phase == Phase::running       ? std::optional(deadline)
                                                      : phase == Phase::terminating ? killAt
                                                                                    : std::nullopt;
        int wait = millisecondsUntil(wake);
        if (!ended && child.waitDescriptor() < 0) wait = wait < 0 ? 5 : std::min(wait, 5);
        int ready = ::poll(entries, static_cast<nfds_t>(count), wait);
        if (ready < 0 && errno != EINTR) {
            // Leave no running child or zombie behind the error.
            OSError error = OSError::fromErrno("cannot wait for " + options.executable);
            ::kill(-child.pid(), SIGKILL);
            child.wait();
            return fail(error);
        }
        for (int i = 0; i < count; ++i) {
            if (i == pidIndex || entries[i].revents == 0) continue;
            int which = entries[i].fd == child.standardOutput() ? 0 : 1;
            char buffer[16384];
            ssize_t n = ::read(entries[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[which]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                which == 0 ? child.closeStandardOutput() : child.closeStandardError();
            }
        }
    }
    output.status = child.wait();
    return output;
}

}  // namespace pellucor::platform
