// Two real copies of the program: the first relaunches itself as the grant
// would and quits; the second waits for it and reopens where it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mosaq_program_test_base.h"
#include "platform/foundation/process.h"

namespace pellucor {
namespace {

// Runs real processes of the program and checks what they print, with the test's own folder as
// their home and working folder. The first test hands a script file to one copy and reads a single
// pipe that its successor also writes to, so the lines of both arrive in order. The second test
// types commands into a copy of the executable and deletes that file half-way, so the order of
// sending, waiting and deleting matters. Both read against a deadline, so a copy that hangs fails
// the test and does not block it.
class MosaqRelaunchProgramTest : public ProgramHomeTest {
  protected:
    // Runs the script; the output of both copies, read until the last of
    // them has closed it, at most 30 s.
    std::vector<std::string> run(const std::string& script) {
        const std::string path = folder + "/script.mosaq";
        std::ofstream(path) << script;
        platform::ProcessOptions options;
        options.executable = PELLUCOR_MOSAQ;
        // The list starts with the program itself, so the script's path is the first real
        // argument.
        options.arguments = {PELLUCOR_MOSAQ, path};
        // The environment is built from nothing, so the home and runtime folder of whoever runs
        // the tests stay out. The second copy has to find the same home to reopen where the first
        // one was.
        std::vector<std::string> environment{"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder + "/run",
                                             "PATH=/usr/bin:/bin"};
        // The sanitizers' settings (their suppressions) reach both copies.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
        options.environment = std::move(environment);
        options.workingFolder = folder;
        options.standardOutput = platform::ProcessStream::pipe();
        auto child = platform::ChildProcess::spawn(options);
        EXPECT_TRUE(child.ok());
        if (!child) return {};
        std::string all;
        // One deadline covers the whole read, not each wait, and the steady clock keeps it right
        // when the system's time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A remainder under a millisecond is cut to 0 and counts as expired. Leaving here also
            // keeps a negative timeout from poll, which would take it as waiting for ever.
            if (left.count() <= 0) {
                ADD_FAILURE() << "the copies did not finish in time";
                break;
            }
            pollfd output{child->standardOutput(), POLLIN, 0};
            // A timeout or an interrupted wait goes round again, and the deadline check above
            // decides whether to go on.
            if (::poll(&output, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(child->standardOutput(), buffer, sizeof buffer);
            // The end of the output comes when the last holder of the pipe's writing end has
            // closed it, so one copy's exit is not enough.
            if (n <= 0) break;
            all.append(buffer, static_cast<std::size_t>(n));
        }
        // This is the status of the first copy alone, since the second is not started by this
        // test.
        firstStatus = child->waitFor(5);
        return programLines(all);
    }
    static bool has(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // Stays empty when the copy could not be started, so a test asserts it before reading it.
    std::optional<platform::ExitStatus> firstStatus;
};

// The first five lines run in the old copy and the last three in its successor. `welcome next`
// moves on to the shortcuts step, which is the step the new copy must show.
TEST_F(MosaqRelaunchProgramTest, ASecondCopyTakesOverAndReopensTheWelcomeAndTheSettingsPlace) {
    const auto lines =
        run("wait 1\n"
            "welcome\n"
            "welcome next\n"
            "open settings general/access\n"
            "relaunch linger 10s\n"
            "welcome\n"
            "settings\n"
            "relaunch log\n");
    // A fresh home opens the welcome on its own.
    EXPECT_TRUE(has(lines, "welcome: hello"));
    EXPECT_TRUE(has(lines, "relaunching in 1.0 s; welcome shortcuts, settings general.access, flag set"));
    EXPECT_TRUE(has(lines, "is open: quitting"));
    ASSERT_TRUE(firstStatus);
    EXPECT_TRUE(firstStatus->succeeded());

    // The rest of the script ran in the new copy, after the old one had gone.
    const auto quitting = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("is open: quitting") != std::string::npos;
    });
    // Without a quitting line this is empty and the expectations for the new copy's lines fail.
    const std::vector<std::string> after(quitting, lines.end());
    EXPECT_TRUE(has(after, "relaunch: waiting for the copy before ("));
    // It lingers until the new copy waits for it, however slowly that starts.
    EXPECT_TRUE(has(after, "relaunch: the copy before quit after "));
    EXPECT_TRUE(has(after, "flag true cleared, relaunched from "));
    EXPECT_TRUE(has(after, "welcome: shortcuts"));
    EXPECT_TRUE(has(after, "settings: General › Accessibility (general/access), back; window open"));
    EXPECT_TRUE(has(after, "relaunch: Settings opens again at general.access"));
    EXPECT_FALSE(has(after, "gave up waiting"));
}

// A copy of the program that is deleted while it runs cannot start a new
// copy: the rest of the script runs here, and the command reports it.
TEST_F(MosaqRelaunchProgramTest, AFailedRelaunchKeepsTheRestOfTheScriptHere) {
    const std::string copy = folder + "/mosaq-copy";
    std::filesystem::copy_file(PELLUCOR_MOSAQ, copy);
    const std::string errors = folder + "/errors.txt";
    // Errors go to a file, which needs no draining while the test reads the other pipe.
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorFile, 0);
    platform::ProcessOptions options;
    options.executable = copy;
    options.arguments = {copy};
    options.environment = {"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder + "/run", "PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) options.environment->push_back(std::string(name) + "=" + value);
    options.workingFolder = folder;
    options.standardInput = platform::ProcessStream::pipe();
    options.standardOutput = platform::ProcessStream::pipe();
    options.standardError = platform::ProcessStream::from(errorFile);
    auto child = platform::ChildProcess::spawn(options);
    ::close(errorFile);
    ASSERT_TRUE(child.ok());

    std::string output;
    // Reads until `text` has come, or the output ends, at most 30 s.
    auto readUntil = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (output.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Each call has 30 seconds of its own, and `output` keeps growing across calls, so
            // text that came earlier is found at once.
            if (left.count() <= 0) return false;
            pollfd ready{child->standardOutput(), POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(child->standardOutput(), buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    // A failed ASSERT leaves this lambda, not the test that calls it.
    auto send = [&](const std::string& lines) {
        ASSERT_EQ(::write(child->standardInput(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    };
    send("settings\n");
    ASSERT_TRUE(readUntil("> settings"));
    // The echo awaited above shows that the copy is up. A running program survives the removal of
    // its file, but can't be started from that path again.
    std::filesystem::remove(copy);
    send("relaunch\nsettings\nwelcome\n");
    child->closeStandardInput();
    // This text does not come, so the call collects everything until the output ends.
    readUntil("\n-- never printed --");
    const auto status = child->waitFor(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->succeeded());

    EXPECT_NE(output.find("relaunch failed: "), std::string::npos) << output;
    // `> settings` was also printed before the relaunch, so the searches below start at the
    // relaunch's echo.
    const std::size_t failed = output.find("> relaunch");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_NE(output.find("> settings", failed), std::string::npos) << output;
    EXPECT_NE(output.find("> welcome", failed), std::string::npos) << output;
    std::ifstream in(errors);
    const std::string errorText{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(errorText.find("mosaq: line 2: the relaunch failed: "), std::string::npos) << errorText;
}

}  // namespace
}  // namespace pellucor
