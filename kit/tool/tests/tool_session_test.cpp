#include "kit/tool/tool_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/tool/tests/pellucor_run.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

// A main thread that never returns to its loop (a read that runs there) is
// not waited for: the signal's thread ends the children, flushes what was
// printed and exits with 128 + the signal.
TEST(ToolSessionDeathTest, InterruptNotTakenInTimeEndsTheProcessAndItsChildren) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying run is this binary started again, a child of this process.
    auto folderOf = [](pid_t test) { return "/tmp/pellucor-session-" + std::to_string(test); };
    const std::string folder = folderOf(::getpid());
    std::filesystem::create_directories(folder);
    auto busyRun = [&] {
        const std::string printed = folderOf(::getppid()) + "/printed";
        const std::string childFile = folderOf(::getppid()) + "/child";
        std::freopen(printed.c_str(), "w", stdout);  // fully buffered, as a pipe is
        platform::ProcessOptions options;
        options.executable = "/bin/sleep";
        options.arguments = {"sleep", "120"};
        options.grouping = platform::ProcessOptions::Grouping::processGroup;
        auto child = platform::ChildProcess::spawn(options);
        if (!child) std::_Exit(3);
        std::ofstream(childFile) << child->pid();
        std::printf("half a line");
        ToolSession::interrupt(SIGTERM);
        ::poll(nullptr, 0, 30'000);  // far past the grace
        std::_Exit(0);
    };
    EXPECT_EXIT(busyRun(), ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(fileText(folder + "/printed"), "half a line");
    const pid_t child = std::stoi("0" + fileText(folder + "/child"));
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processRuns(child));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellucor::kit
