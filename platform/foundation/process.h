#pragma once

// Child processes started from an argument vector (no shell unless the caller
// runs one), with their own descriptors, environment, folder and group.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

// What one of the child's standard descriptors is.
struct ProcessStream {
    enum class Kind { inherit, null, pipe, descriptor };
    Kind kind = Kind::inherit;
    int descriptor = -1;

    static ProcessStream inherit() { return {Kind::inherit, -1}; }
    static ProcessStream null() { return {Kind::null, -1}; }  // /dev/null
    static ProcessStream pipe() { return {Kind::pipe, -1}; }
    // Duplicated onto the standard descriptor; the caller keeps its own copy.
    static ProcessStream from(int fd) { return {Kind::descriptor, fd}; }
};

struct ProcessOptions {
    enum class Grouping {
        none,          // stays in our process group
        processGroup,  // leads a new group, so a time-out can end its children too
        session,       // leads a new session (and group), detached from our terminal
    };

    // A path; a bare name is looked up on our PATH.
    std::string executable;
    // The whole argument vector, the program's name included.
    std::vector<std::string> arguments;
    // "NAME=value" entries; none passes ours on.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::string> workingFolder;
    ProcessStream standardInput = ProcessStream::null();
    ProcessStream standardOutput = ProcessStream::inherit();
    ProcessStream standardError = ProcessStream::inherit();
    Grouping grouping = Grouping::none;
};

struct ExitStatus {
    enum class Kind { exited, signalled };
    Kind kind = Kind::exited;
    int value = 0;  // the exit code or the signal number

    static ExitStatus fromWaitStatus(int status);
    // A child reaped by someone else: exited with -1, never a real code.
    static ExitStatus unknown() { return {Kind::exited, -1}; }
    bool succeeded() const { return kind == Kind::exited && value == 0; }
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// A started child. Descriptors 0 to 2 are what the options say; every other
// descriptor of ours is closed in the child, its signal mask is empty and
// every signal has its default action. Ending the object closes our pipe
// ends but neither ends nor reaps the child.
class ChildProcess {
  public:
    static Result<ChildProcess, OSError> spawn(const ProcessOptions& options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Our ends of the pipes the options asked for, else -1.
    int standardInput() const { return input_; }
    int standardOutput() const { return output_; }
    int standardError() const { return error_; }
    void closeStandardInput();
    void closeStandardOutput();
    void closeStandardError();

    // Reaps the child when it has ended.
    std::optional<ExitStatus> tryWait();
    ExitStatus wait();
    // Waits at most `seconds` (real time: the child is a real process).
    std::optional<ExitStatus> waitFor(double seconds);
    std::optional<ExitStatus> status() const { return status_; }
    // Readable once the child has ended (a pidfd), or -1 on kernels without one.
    int waitDescriptor() const { return pidfd_; }

    // To the child's group when it leads one, else to the child alone.
    void signal(int signal);
    // SIGTERM, then SIGKILL when it has not ended after `grace` seconds; reaps.
    ExitStatus terminate(double grace);

  private:
    ChildProcess() = default;
    void closeAll();

    pid_t pid_ = -1;
    bool leadsGroup_ = false;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    int pidfd_ = -1;
    std::optional<ExitStatus> status_;
};

struct ProcessOutput {
    ExitStatus status;
    std::string standardOutput;
    std::string standardError;
    bool timedOut = false;  // ended by us after `timeout`
};

// Runs a program to its end, capturing its output. After `timeout` seconds its
// group gets SIGTERM, and SIGKILL `grace` seconds later. The standard
// input is the options' (by default /dev/null); output and error are
// captured whatever the options say, and the child leads a process group
// unless a session is asked for.
Result<ProcessOutput, OSError> runProcess(ProcessOptions options, double timeout, double grace = 2.0);

// Ends every child this process started and has not reaped yet, from any
// thread: SIGTERM to its group (to the child alone when it leads none), then
// SIGKILL to every group once those have ended or `grace` seconds passed. For
// a run that must end at once; the owners still reap.
void endLiveChildren(double grace);

// Sends `signal` to every child this process started and has not reaped,
// from any thread (to its group when it leads one): to stop and continue
// them with us, as a shell stops and continues a job.
void signalLiveChildren(int signal);

// Makes writes to a closed pipe fail with EPIPE instead of ending the program.
void ignoreBrokenPipes();

// Makes this process a child subreaper: what a child of ours leaves behind
// when it ends (a process that called setsid() to leave its group, which no
// signal to the group reaches, or one that joined our own group) comes back
// to us rather than to init, so `endAdoptedOrphans` can end and reap it.
// A thread reaps each of those as it ends, as init does, waiting on our
// children rather than looking at intervals; one in our own group only once
// `noteDescendants` saw it in a tree (one forked there by other means is
// its forker's to reap). A thread that cannot start is tried again at the
// next spawn.
void becomeChildSubreaper();

// Notes now what descends from the children ChildProcess started, so that
// what comes back later is known for what that child left (for a caller
// about to end them; nothing looks at intervals).
void noteDescendants();

// When a process started, in the kernel's ticks since boot (from
// /proc/PID/stat); none when it cannot be read.
std::optional<unsigned long long> processStartTime(pid_t pid);

// Ends (SIGKILL, with the group it leads) and reaps every child of ours that
// ChildProcess did not start and that `root`, a child of ours that started
// at `since`, left behind; with `root` 0, what any child left. That is one
// noted in its tree, or one never noted that started at or after `since`
// and stands outside our own process group (one in it that no child left is
// one we started another way). Their own children come back in turn and go
// too, for at most `grace` seconds. Such a child that has ended already is
// reaped whenever it started. How many were ended.
int endAdoptedOrphans(unsigned long long since, double grace, pid_t root = 0);

}  // namespace pellucor::platform
