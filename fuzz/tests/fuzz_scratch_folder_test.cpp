#include "fuzz/fuzz_scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// libFuzzer's own ending of a stopped run: no destructors, its own status.
void endsLikeLibFuzzer(int, siginfo_t*, void*) { std::_Exit(72); }

struct Ending {
    int signal;
    bool handledByLibFuzzer;
    bool removed;
};

// A process that makes its scratch folder, with files and a folder in it,
// and then gets `signal`: its wait status, and the folder's path.
std::pair<int, std::string> runUntil(const Ending& ending) {
    int written[2];
    if (::pipe(written) != 0) return {-1, ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(written[0]);
        if (ending.handledByLibFuzzer) {
            struct sigaction handler {};
            handler.sa_sigaction = endsLikeLibFuzzer;
            handler.sa_flags = SA_SIGINFO;
            ::sigaction(ending.signal, &handler, nullptr);
        }
        // As a target's static, which nothing destroys here.
        auto* scratch = new FuzzScratchFolder("pellucor-scratch-test");
        std::filesystem::create_directories(scratch->path / "a/b");
        for (int i = 0; i < 300; ++i)
            std::ofstream(scratch->path / ("input" + std::to_string(i))) << i;
        std::ofstream(scratch->path / "a/b/deep") << "x";
        const std::string path = scratch->path.string() + "\n";
        if (::write(written[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) std::_Exit(3);
        ::raise(ending.signal);
        std::_Exit(4);
    }
    ::close(written[1]);
    std::string path;
    char buffer[256];
    for (ssize_t n; (n = ::read(written[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, static_cast<std::size_t>(n));
    ::close(written[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!path.empty()) path.pop_back();
    return {status, path};
}

TEST(FuzzScratchFolderTest, AStoppedRunRemovesItsFolderAndACrashLeavesIt) {
    const Ending endings[] = {
        {SIGINT, true, true},
        {SIGTERM, true, true},
        {SIGTERM, false, true},
        {SIGHUP, false, true},
        // A crash keeps what it was given beside the input.
        {SIGABRT, false, false},
    };
    for (const auto& ending : endings) {
        const auto [status, path] = runUntil(ending);
        ASSERT_FALSE(path.empty()) << ending.signal;
        // The signal takes the course it had: libFuzzer's status, or death by it.
        if (ending.handledByLibFuzzer) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 72) << ending.signal;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << ending.signal;
        }
        EXPECT_EQ(std::filesystem::exists(path), !ending.removed) << ending.signal;
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

// A tree nested past what the signal's removal walks keeps its deepest
// folders: the removal says so and ends, never reading the same listing
// again for ever. In a child that an alarm ends, so a fault fails the test.
TEST(FuzzScratchFolderTest, ARemovalThatCannotFinishEnds) {
    char pattern[] = "/tmp/pellucor-scratch-deep-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::filesystem::path deepest = pattern;
    for (int level = 0; level < 20; ++level)
        deepest /= "d";
    std::filesystem::create_directories(deepest);
    std::ofstream(deepest / "input") << "x";
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        std::_Exit(FuzzScratchFolder::removeTree(AT_FDCWD, pattern) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::exists(pattern));
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

TEST(FuzzScratchFolderTest, AnEndedRunRemovesItsFolder) {
    std::filesystem::path path;
    {
        FuzzScratchFolder scratch("pellucor-scratch-test");
        path = scratch.path;
        std::ofstream(path / "input") << "x";
        EXPECT_TRUE(std::filesystem::exists(path / "input"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
