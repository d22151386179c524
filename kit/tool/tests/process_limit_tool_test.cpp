// The tool under a limit of processes: whatever thread or child it cannot
// start, it never aborts, and an interrupt still ends it. Each run is the
// built tool as another user (root is bound by the limit only as one),
// started with the limit already in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/tool/tests/pellucor_run.h"

namespace pellucor::kit {
namespace {

// A user of each test's own, used nowhere else: the limit counts every
// process of its user, and tests run side by side.
uid_t testUser() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return name == "AReadWithoutAThreadSaysSoAndFails" ? 64999 : 64998;
}

struct LimitedRun {
    // The wait status; -1 when the run outlived its deadline and was killed.
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs the tool as the test's own user under `processes` processes. With
// `interruptOnOutput`, SIGINT follows its first output.
LimitedRun runLimited(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      rlim_t processes, bool interruptOnOutput) {
    const uid_t otherUser = testUser();
    std::vector<std::string> words = {PELLUCOR_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{processes, processes};
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0 || ::setrlimit(RLIMIT_NPROC, &limit) != 0)
            ::_exit(120);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(121);
    }
    ::close(out[1]);
    ::close(err[1]);
    LimitedRun run;
    if (child < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool interrupted = false;
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(streams, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || !streams[i].revents) continue;
            char chunk[4096];
            const ssize_t got = ::read(streams[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
                if (interruptOnOutput && !interrupted && i == 0) interrupted = ::kill(child, SIGINT) == 0;
            } else if (got == 0 || errno != EINTR) {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& stream : streams)
        if (stream.fd >= 0) ::close(stream.fd);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            run.status = status;
            return run;
        }
        ::poll(nullptr, 0, 20);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return run;
}

class ProcessLimitToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can run the tool as another user";
        char pattern[] = "/tmp/pellucor-limit-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/runtime");
        std::filesystem::create_directories(folder + "/repository/.git");
        const uid_t otherUser = testUser();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), otherUser, otherUser), 0);
        ASSERT_EQ(::chown(folder.c_str(), otherUser, otherUser), 0);
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::vector<std::string> environment() const {
        return {"HOME=" + folder,
                "XDG_DATA_HOME=" + folder + "/data",
                "XDG_RUNTIME_DIR=" + folder + "/runtime",
                "ZDOTDIR=" + folder,
                "PATH=/usr/bin:/bin",
                "DOCKER_HOST=unix://" + folder + "/no-engine.sock"};
    }
    std::string folder;
};

TEST_F(ProcessLimitToolTest, NoSubcommandAbortsAndEveryInterruptEndsIt) {
    // One stored address that refuses at once, for the checks.
    ASSERT_EQ(WEXITSTATUS(runLimited({"endpoints", "add", "http://127.0.0.1:1/"}, environment(), 64, false).status), 0);
    struct Case {
        std::vector<std::string> arguments;
        bool interrupted;
    };
    const Case cases[] = {
        {{"run", "t", "--", "true"}, false},
        {{"endpoints", "check"}, false},
        {{"--watch", "endpoints"}, true},
        {{"--watch", "timers"}, true},
        {{"servers"}, false},
        {{"containers"}, false},
        {{"git", folder + "/repository"}, false},
        {{"github", "prs"}, false},
        {{"--watch", "run", "w", "--", "sh", "-c", "echo up; exec sleep 30"}, true},
    };
    for (const auto& [arguments, interrupted] : cases) {
        for (rlim_t processes = 1; processes <= 10; ++processes) {
            std::string shape;
            for (const auto& word : arguments)
                shape += word + " ";
            shape += "under " + std::to_string(processes);
            const auto run = runLimited(arguments, environment(), processes, interrupted);
            ASSERT_NE(run.status, -1) << shape << " did not end: " << run.errors;
            // A tool that could not read its signals is ended by the interrupt itself.
            if (WIFSIGNALED(run.status)) {
                EXPECT_TRUE(interrupted && WTERMSIG(run.status) == SIGINT)
                    << shape << ": signal " << WTERMSIG(run.status) << run.errors;
            }
            if (WIFEXITED(run.status)) {
                EXPECT_NE(WEXITSTATUS(run.status), 134) << shape << run.errors;
            }
            EXPECT_EQ(run.errors.find("terminate called"), std::string::npos) << shape << run.errors;
        }
    }
}

// A read that cannot start says so and fails, rather than showing nothing.
TEST_F(ProcessLimitToolTest, AReadWithoutAThreadSaysSoAndFails) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"servers"}, "the servers could not be read: cannot start a thread"},
        {{"containers"}, "pellucor: the containers could not be read: cannot start a thread"},
        {{"github", "prs"}, "cannot start a thread"},
        {{"git", folder + "/repository"}, "No thread could be started to read it"},
    };
    for (const auto& [arguments, said] : cases) {
        const auto run = runLimited(arguments, environment(), 1, false);
        ASSERT_TRUE(WIFEXITED(run.status)) << arguments[0];
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << arguments[0] << run.output;
        EXPECT_NE((run.output + run.errors).find(said), std::string::npos) << arguments[0] << run.output << run.errors;
    }
}

}  // namespace
}  // namespace pellucor::kit
