#include "kit/tool/terminal_job.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>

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
