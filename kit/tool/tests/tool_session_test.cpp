#include "kit/tool/tool_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "kit/tool/tests/pellucor_run.h"
#include "platform/foundation/process.h"

namespace pellucor::kit {
namespace {

// A title holding a bidirectional control would print what follows it
// reversed ("invoice exe.pdf"); each prints as its code point, its
// neighbours as they are.
TEST(ToolSessionTest, BidirectionalControlsPrintEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"invoice \u202efdp.exe", "invoice \\u202efdp.exe"},
        {"\u202a\u202e", "\\u202a\\u202e"},
        {"\u2066x\u2069", "\\u2066x\\u2069"},
        {"\u200e\u200f\u061c", "\\u200e\\u200f\\u061c"},
        // Line breaks to a reader that a terminal does not show as such.
        {"A\u2028B\u2029C", "A\\u2028B\\u2029C"},
        // Neighbours that stay: a narrow space, joiners, Arabic, and outside
        // one field the invisible ones.
        {"\u202f\u200d\u2065\u206a\u061b\u200b\ufeff", "\u202f\u200d\u2065\u206a\u061b\u200b\ufeff"},
        {"cut \xe2\x80", "cut \xe2\x80"},
    };
    for (const auto& [text, printed] : cases)
        EXPECT_EQ(ToolSession::terminalSafe(text), printed) << text;
    // Within one field, what shows as nothing could make two fields look alike.
    EXPECT_EQ(ToolSession::terminalSafe("a\u200bb\ufeffc\u2028d\u200d", true), "a\\u200bb\\ufeffc\\u2028d\u200d");
}

// A message's own line breaks (a usage under its error, a tool's lines) end
// lines; every other control character still prints escaped.
TEST(ToolSessionTest, FailurePrintsEachLineOfItsMessage) {
    const std::pair<std::string, std::string> cases[] = {
        {"not a month: '2026-13'\nusage: pellucor month [YYYY-MM]",
         "pellucor: not a month: '2026-13'\npellucor: usage: pellucor month [YYYY-MM]\n"},
        {"Error response from daemon: no\n\tsuch \x1b[2Jimage\n",
         "pellucor: Error response from daemon: no\n"
         "pellucor: \\x09such \\x1b[2Jimage\n"},
        {"one line", "pellucor: one line\n"},
    };
    for (const auto& [message, printed] : cases) {
        std::ostringstream out, errors;
        ToolSession session({}, out, errors);
        EXPECT_EQ(session.fail(message, 2), 2);
        EXPECT_EQ(errors.str(), printed);
    }
}

// A main thread that never returns to its loop (a read that runs there) is
// not waited for: the signal's thread ends the children, flushes what was
// printed and exits with 128 + the signal.
TEST(ToolSessionDeathTest, InterruptNotTakenInTimeEndsTheProcessAndItsChildren) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying run is this binary started again, a child of this process,
    // which runs this test again up to the death statement: only that makes
    // the folder, and only this process removes it.
    auto folderOf = [](pid_t test) { return "/tmp/pellucor-session-" + std::to_string(test); };
    const std::string folder = folderOf(::getpid());
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    } removed{folder};
    auto busyRun = [&] {
        std::filesystem::create_directories(folderOf(::getppid()));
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
}

// A watch's text snapshots each start under a time line; its JSON stays one
// object a line.
TEST(ToolSession, AWatchsTextSnapshotsEachStartWithTheTime) {
    struct Case {
        ToolOptions options;
        const char* printed;
    };
    const Case cases[] = {
        {{.json = false, .watch = false}, "one\ntwo\n"},
        {{.json = false, .watch = true}, "--- \\d\\d:\\d\\d:\\d\\d\none\n--- \\d\\d:\\d\\d:\\d\\d\ntwo\n"},
        {{.json = true, .watch = true}, "\\{\"n\":1\\}\n\\{\"n\":2\\}\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, errors;
        ToolSession session(c.options, out, errors);
        session.print({{"n", 1}}, "one\n");
        session.print({{"n", 2}}, "two\n");
        EXPECT_TRUE(std::regex_match(out.str(), std::regex(c.printed))) << out.str();
    }
}

}  // namespace
}  // namespace pellucor::kit
