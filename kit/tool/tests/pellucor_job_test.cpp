// `pellucor run` kept as a shell keeps a job: a pseudo-terminal's prompt,
// Ctrl-Z, `fg`, Ctrl-\ and a pipeline's reader behave as at the shell;
// job-control signals sent to the tool reach its command; an interrupt
// ends a run whose output is blocked before it has begun.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/tool/tests/pellucor_run.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

using Clock = std::chrono::steady_clock;

// A process's state letter from /proc (R, S, T, Z…), or 0 once it is gone.
char processState(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : 0;
}

// Whether `holds(pid)` comes true within `seconds`.
template <typename Holds>
bool within(double seconds, Holds holds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!holds()) {
        if (Clock::now() >= deadline) return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}

class PellucorJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellucor-job-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    DevTool::Environment environment() const {
        return DevTool::environment({{"HOME", folder}, {"XDG_DATA_HOME", folder + "/data"}, {"ZDOTDIR", folder}});
    }
    std::vector<std::string> environmentEntries() const {
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment())
            entries.push_back(name + "=" + value);
        return entries;
    }
    std::string folder;
};

// An interactive sh with job control on a pseudo-terminal of its own, typed
// at as a user types; every read has a deadline.
class ShellOnTerminal {
  public:
    explicit ShellOnTerminal(std::vector<std::string> environment) {
        environment.push_back("PS1=$ ");
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char sh[] = "/bin/sh", interactive[] = "-i";
        char* argv[] = {sh, interactive, nullptr};
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execve(sh, argv, envp.data());
            ::_exit(127);
        }
    }
    ~ShellOnTerminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) ::close(terminal_);
    }
    bool started() const { return pid_ > 0; }

    void type(const std::string& keys) {
        ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Whether the shell's last job ended with `status`.
    bool lastStatusIs(int status) {
        type("echo status=$?\n");
        return expect("status=" + std::to_string(status) + "\r\n");
    }

    // Reads until `text` shows, for at most `seconds`; what follows it is
    // kept, what came before it goes to `before`.
    bool expect(const std::string& text, double seconds = 30, std::string* before = nullptr) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (const auto at = shown_.find(text); at != std::string::npos) {
                if (before) *before = shown_.substr(0, at);
                shown_.erase(0, at + text.size());
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{terminal_, POLLIN, 0};
            if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
            char buffer[4096];
            const auto got = ::read(terminal_, buffer, sizeof buffer);
            if (got <= 0) break;
            shown_.append(buffer, static_cast<std::size_t>(got));
        }
        ADD_FAILURE() << "no \"" << text << "\" in: " << shown_;
        return false;
    }

  private:
    std::string shown_;
    pid_t pid_ = -1;
    int terminal_ = -1;
};

// What the command's sh prints first on the terminal: "pid:" and its pid
// (typed as \072, so the echo of what was typed does not read as it).
const std::string printsPid = "printf \"pid\\072%s\\n\" $$ >/dev/tty";

pid_t printedPid(ShellOnTerminal& shell) {
    std::string pid;
    if (!shell.expect("pid:") || !shell.expect("\n", 10, &pid)) return 0;
    return std::atoi(pid.c_str());
}

TEST_F(PellucorJobTest, TheCommandHasTheTerminalAsAJobAtTheShell) {
    const std::string tool = PELLUCOR_TOOL;
    for (const std::string watch : {"", "--watch "}) {
        SCOPED_TRACE(watch);
        ShellOnTerminal shell(environmentEntries());
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.expect("$ "));

        // A password prompt on /dev/tty, with echo off as a real one turns it.
        shell.type(tool + " " + watch +
                   "run p -- sh -c 'stty -echo </dev/tty; printf \"Pass\\167ord: \" >/dev/tty; read a </dev/tty; "
                   "stty echo </dev/tty; echo \"got $a\"'\n");
        ASSERT_TRUE(shell.expect("Password: "));
        shell.type("secret\n");
        EXPECT_TRUE(shell.expect("got secret"));
        EXPECT_TRUE(shell.lastStatusIs(0));

        // Ctrl-Z stops the command with the tool and gives the shell back; fg
        // gives the command the terminal again.
        shell.type(tool + " " + watch + "run z -- sh -c '" + printsPid + "; read a </dev/tty; echo got $a'\n");
        const pid_t stopping = printedPid(shell);
        ASSERT_GT(stopping, 0);
        shell.type("\x1a");
        EXPECT_TRUE(within(20, [&] { return processState(stopping) == 'T'; })) << processState(stopping);
        // Typed only once the shell prompts again, as a user would.
        EXPECT_TRUE(shell.expect("Stopped") && shell.expect("$ "));
        shell.type("echo b\"\"ack\n");
        EXPECT_TRUE(shell.expect("back\r\n"));
        shell.type("fg\n");
        EXPECT_TRUE(within(20, [&] { return processState(stopping) == 'S'; })) << processState(stopping);
        shell.type("again\n");
        EXPECT_TRUE(shell.expect("got again"));
        EXPECT_TRUE(shell.lastStatusIs(0));

        // In a pipeline the terminal stays with the rest of it.
        shell.type(tool + " " + watch + "run s -- sleep 2 | (sleep 0.5; read line </dev/tty; echo \"got $line\")\n");
        shell.type("answer\n");
        EXPECT_TRUE(shell.expect("got answer"));
        EXPECT_TRUE(shell.lastStatusIs(0));

        // Ctrl-\ ends the command and then the tool by it.
        shell.type(tool + " " + watch + "run q -- sh -c '" + printsPid + "; sleep 24; echo x'\n");
        const pid_t quitting = printedPid(shell);
        ASSERT_GT(quitting, 0);
        shell.type("\x1c");
        EXPECT_TRUE(shell.lastStatusIs(131));
        EXPECT_FALSE(processRuns(quitting));
        if (processRuns(quitting)) ::kill(quitting, SIGKILL);
    }
}

// Sent to the tool, a stop stops its command with it and a continue
// continues both; SIGQUIT ends the command, then the tool by it.
TEST_F(PellucorJobTest, JobControlSignalsToTheToolReachItsCommand) {
    const std::string pidFile = folder + "/pid";
    platform::ProcessOptions options;
    options.executable = PELLUCOR_TOOL;
    options.arguments = {PELLUCOR_TOOL, "run", "q", "--", "sh", "-c", "echo $$ > '" + pidFile + "'; sleep 30; echo x"};
    options.environment = environmentEntries();
    options.standardOutput = platform::ProcessStream::null();
    // A group of its own, whose parent is outside it: the kernel stops it.
    options.grouping = platform::ProcessOptions::Grouping::processGroup;
    auto tool = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(tool);
    pid_t command = 0;
    ASSERT_TRUE(within(20, [&] { return (command = std::atoi(fileText(pidFile).c_str())) > 0; }));
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(stop);
        ::kill(tool->pid(), stop);
        EXPECT_TRUE(within(20, [&] { return processState(tool->pid()) == 'T' && processState(command) == 'T'; }))
            << processState(tool->pid()) << processState(command);
        ::kill(tool->pid(), SIGCONT);
        EXPECT_TRUE(within(20, [&] { return processState(tool->pid()) != 'T' && processState(command) != 'T'; }))
            << processState(tool->pid()) << processState(command);
    }
    ::kill(tool->pid(), SIGQUIT);
    const auto status = tool->waitFor(20);
    if (!status) tool->terminate(1);
    EXPECT_EQ(status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGQUIT}));
    EXPECT_FALSE(processRuns(command));
    if (processRuns(command)) ::kill(command, SIGKILL);
}

// Whether `pid`'s main thread blocks SIGTERM, as the tool does from its start.
bool blocksTermination(pid_t pid) {
    const std::string status = fileText("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("SigBlk:");
    return at != std::string::npos && (std::strtoull(status.c_str() + at + 7, nullptr, 16) >> (SIGTERM - 1) & 1);
}

// With its output a full pipe nobody reads, a usage error or a help is
// still ended by an interrupt within the grace.
TEST_F(PellucorJobTest, AnInterruptEndsAnAnswerBlockedOnItsOutput) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        // The words, and whether they print on standard error.
        {{"nosuchcmd"}, true},
        {{"--bogus"}, true},
        {{"--json=x"}, true},
        {{"timers", "add", "-5"}, true},
        {{"timers", "--bogus"}, true},
        {{"--watch", "sky"}, true},
        {{}, true},
        {{"--help"}, false},
        {{"-h"}, false},
        {{"timers", "--help"}, false},
    };
    for (const auto& [words, onErrors] : cases) {
        SCOPED_TRACE((words.empty() ? std::string("(none)") : words[0]) + (words.size() > 1 ? " " + words[1] : ""));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        const std::string fill(4096, 'x');
        while (::write(ends[1], fill.data(), fill.size()) > 0) {
        }
        // Full, and blocking again for the tool.
        ::fcntl(ends[1], F_SETFL, 0);
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {PELLUCOR_TOOL};
        options.arguments.insert(options.arguments.end(), words.begin(), words.end());
        options.environment = environmentEntries();
        options.standardOutput = onErrors ? platform::ProcessStream::null() : platform::ProcessStream::from(ends[1]);
        options.standardError = onErrors ? platform::ProcessStream::from(ends[1]) : platform::ProcessStream::null();
        auto tool = platform::ChildProcess::spawn(options);
        ::close(ends[1]);
        ASSERT_TRUE(tool);
        EXPECT_TRUE(within(20, [&] { return blocksTermination(tool->pid()); }));
        ::kill(tool->pid(), SIGTERM);
        const auto status = tool->waitFor(15);
        if (!status) tool->terminate(1);
        EXPECT_EQ(status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGTERM}));
        ::close(ends[0]);
    }
}

}  // namespace
}  // namespace pellucor::kit
