#pragma once

// A `pellucor run` command kept as a shell keeps a job. While the tool is in
// its terminal's foreground the command's process group has the terminal,
// so a prompt on /dev/tty reads the answer and Ctrl-C, Ctrl-\ and Ctrl-Z
// reach the command as at the shell; the tool takes it back when the run
// ends. The job-control signals the tool gets (read on the signals' queue)
// stop and continue every child's group with the tool, and a command
// stopped by the terminal stops the tool, so the user's shell sees the job
// stop and `fg` continues both.

#include <sys/types.h>

namespace pellucor::kit {

class TerminalJob {
  public:
    // Gives `group` the terminal when we are in its foreground (and again
    // whenever we continue there); one job at a time.
    explicit TerminalJob(pid_t group);
    // Takes the terminal back when the job still has it.
    ~TerminalJob();
    TerminalJob(const TerminalJob&) = delete;
    TerminalJob& operator=(const TerminalJob&) = delete;

    // Whether the group has had the terminal: a Ctrl-C or Ctrl-\ then
    // reached it and not us.
    bool hadTerminal() const;

    // For SIGTSTP, SIGTTIN and SIGTTOU: stops the children's groups with
    // `signal`, then the tool, and continues them when the tool continues.
    static void stop(int signal);
    // For SIGCONT: continues the children's groups, giving the job the
    // terminal again when we are in its foreground.
    static void resume();
    // For SIGCHLD: a job's shell stopped (Ctrl-Z, or a read of the terminal
    // from the background) stops the tool with it.
    static void childChanged();
};

}  // namespace pellucor::kit
