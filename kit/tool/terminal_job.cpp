#include "kit/tool/terminal_job.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/foundation/files.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {

namespace {

// The job, shared with the signals' queue; never destroyed, as that queue
// may outlive main.
struct JobState {
    std::mutex mutex;
    pid_t group = 0;    // 0: no job
    int terminal = -1;  // our controlling terminal, while there is a job
    bool given = false;
    bool hadTerminal = false;

    static JobState& shared() {
        static auto* state = new JobState;
        return *state;
    }
};

// A group in the background may change the terminal's foreground only with
// SIGTTOU held; held in this thread alone, whatever the others do.
bool setForeground(int terminal, pid_t group) {
    sigset_t held, kept;
    sigemptyset(&held);
    sigaddset(&held, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &held, &kept);
    const bool set = ::tcsetpgrp(terminal, group) == 0;
    ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    return set;
}

// Whether another process shares our group: the rest of a pipeline
// (`pellucor run … | less`), which must keep the terminal it reads. At most
// 65,536 processes are read.
bool othersInOurGroup() {
    const pid_t self = ::getpid(), group = ::getpgrp();
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error), end;
    for (std::size_t seen = 0; !error && entries != end && seen < (1 << 16); entries.increment(error), ++seen) {
        const auto name = entries->path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size() ||
            pid == self)
            continue;
        // After the name (which may hold spaces and parentheses): state, parent, group.
        const auto stat = platform::readFile(entries->path().string() + "/stat", 4096);
        const auto nameEnd = stat ? stat->rfind(')') : std::string::npos;
        if (nameEnd == std::string::npos) continue;
        char state = 0;
        long parent = 0, itsGroup = 0;
        if (std::sscanf(stat->c_str() + nameEnd + 1, " %c %ld %ld", &state, &parent, &itsGroup) == 3 &&
            itsGroup == group)
            return true;
    }
    return false;
}

// With the state's mutex held.
void giveTerminal(JobState& job) {
    if (job.group <= 0 || job.terminal < 0 || job.given || ::tcgetpgrp(job.terminal) != ::getpgrp()) return;
    if (!setForeground(job.terminal, job.group)) return;
    job.given = job.hadTerminal = true;
    // A read of the terminal tried before it was given stopped the job.
    ::kill(-job.group, SIGCONT);
}

// With the state's mutex held; a terminal another job took since is left.
void takeTerminal(JobState& job) {
    if (!job.given) return;
    job.given = false;
    if (::tcgetpgrp(job.terminal) == job.group) setForeground(job.terminal, ::getpgrp());
}

// Stops this process with `signal`'s own action, in this thread alone: it
// is blocked everywhere else and read from a signalfd. Returns once
// continued, or at once when the kernel drops the stop (an orphaned group).
void stopSelf(int signal) {
    sigset_t one, kept;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_kill(::pthread_self(), signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, &kept);
    ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

}  // namespace

TerminalJob::TerminalJob(pid_t group) {
    auto& job = JobState::shared();
    std::lock_guard guard(job.mutex);
    job.group = group;
    job.given = job.hadTerminal = false;
    // No controlling terminal (ENXIO) is no job on one; never blocks.
    job.terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (job.terminal >= 0 && othersInOurGroup()) {
        ::close(job.terminal);
        job.terminal = -1;
    }
    giveTerminal(job);
}

TerminalJob::~TerminalJob() {
    auto& job = JobState::shared();
    std::lock_guard guard(job.mutex);
    takeTerminal(job);
    if (job.terminal >= 0) ::close(job.terminal);
    job.terminal = -1;
    job.group = 0;
}

bool TerminalJob::hadTerminal() const {
    auto& job = JobState::shared();
    std::lock_guard guard(job.mutex);
    return job.hadTerminal;
}

void TerminalJob::stop(int signal) {
    auto& job = JobState::shared();
    {
        std::lock_guard guard(job.mutex);
        takeTerminal(job);
    }
    platform::signalLiveChildren(signal);
    stopSelf(signal);
    resume();
}

void TerminalJob::resume() {
    auto& job = JobState::shared();
    {
        std::lock_guard guard(job.mutex);
        giveTerminal(job);
    }
    platform::signalLiveChildren(SIGCONT);
}

void TerminalJob::childChanged() {
    auto& job = JobState::shared();
    int stopped = 0;
    {
        std::lock_guard guard(job.mutex);
        if (job.group <= 0) return;
        siginfo_t info{};
        // Takes the stop's report; its end stays the runner's to reap.
        if (::waitid(P_PID, static_cast<id_t>(job.group), &info, WSTOPPED | WNOHANG) != 0 || info.si_pid != job.group)
            return;
        stopped = info.si_status;
        // Stopped by a read of the terminal before it was given: go on.
        if ((stopped == SIGTTIN || stopped == SIGTTOU) && job.given) {
            ::kill(-job.group, SIGCONT);
            return;
        }
    }
    stop(stopped == SIGTTIN || stopped == SIGTTOU ? stopped : SIGTSTP);
}

}  // namespace pellucor::kit
