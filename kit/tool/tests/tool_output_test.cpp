// Where `pellucor`'s output goes: a reader that has gone ends a run at once
// and quietly, a write that fails is a failure, and every subcommand's help
// prints as text and as JSON.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kit/dev/git/tests/git_test_repositories.h"
#include "kit/media/lyrics/tests/lyrics_test_service.h"
#include "kit/system/screentime/tests/knowledge_fixture.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

class ToolOutputTest : public ::testing::Test {
  protected:
    DevTool::Environment environment() const {
        return DevTool::environment({{"HOME", folder.path()},
                                     {"XDG_DATA_HOME", folder / "data"},
                                     {"DOCKER_HOST", "unix://" + folder / "no-engine"},
                                     {"LC_ALL", "C"}});
    }
    // `pellucor ARGUMENTS` with its standard output as `redirection` says.
    DevToolRun redirected(const std::string& redirection, const std::vector<std::string>& arguments) const {
        std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" " + redirection, PELLUCOR_TOOL};
        words.insert(words.end(), arguments.begin(), arguments.end());
        auto run = DevTool::run("/bin/sh", words, environment(), std::nullopt, pellucorTimeout);
        EXPECT_TRUE(run);
        return run ? *run : DevToolRun{.status = -1};
    }
    platform::testing::TemporaryFolder folder;
};

// Every subcommand's look at what it shows, each without an outside host.
std::map<std::string, std::vector<std::string>> showingEach(const std::string& repository,
                                                            const platform::testing::TemporaryFolder& folder,
                                                            const std::string& lyricsService) {
    return {
        {"git", {"git", repository}},
        {"github", {"github", "--gh", folder / "no-gh"}},
        {"run", {"run", "greet", "--", "true"}},
        {"documents", {"documents", "list"}},
        {"sky", {"sky", "--lat", "51.5", "--lon", "0", "--zone", "UTC"}},
        {"screentime", {"screentime", "--db", folder / "knowledge.db"}},
        {"nowplaying", {"nowplaying", "--wait", "0.2", "--script-runner", folder / "no-runner"}},
        {"lyrics", {"lyrics", "Song", "Band", "--service", lyricsService}},
        {"photos", {"photos", folder.path()}},
    };
}

// As the shell's tools do: one line naming the failure, status 1, and the
// same for a closed output.
TEST_F(ToolOutputTest, EverySubcommandFailsWhenItsOutputCannotBeWritten) {
    GitRepositories repositories;
    testing::KnowledgeFixture(folder / "knowledge.db");
    // A service of the test's own that knows no song: "no lyrics found".
    testing::LyricsTestService lyrics([](const std::string&) -> std::pair<int, std::string> { return {404, ""}; });
    const auto showing = showingEach(repositories.repository("repo"), folder, lyrics.baseURL());
    for (const auto& command : toolCommands()) {
        const std::string name(command.name);
        const auto found = showing.find(name);
        const auto arguments = found == showing.end() ? std::vector<std::string>{name} : found->second;
        auto run = redirected(">/dev/full", arguments);
        EXPECT_EQ(run.status, exitFailure) << name << ": " << run.errors;
        EXPECT_EQ(run.errors, "pellucor: write error: No space left on device\n") << name;
    }
    struct Case {
        std::string redirection;
        std::vector<std::string> arguments;
        std::string errors;
    };
    const Case cases[] = {
        {">&-", {"help"}, "pellucor: write error: Bad file descriptor\n"},
        {">&-", {"stats"}, "pellucor: write error: Bad file descriptor\n"},
        {">/dev/full", {"todos", "new", "milk"}, "pellucor: write error: No space left on device\n"},
        {">/dev/full", {"--json", "help", "stats"}, "pellucor: write error: No space left on device\n"},
        {">/dev/full", {"--help"}, "pellucor: write error: No space left on device\n"},
    };
    for (const auto& c : cases) {
        auto run = redirected(c.redirection, c.arguments);
        EXPECT_EQ(run.status, exitFailure) << c.arguments[0];
        EXPECT_EQ(run.errors, c.errors) << c.arguments[0];
    }
    // Nothing the run opened took the closed output's place.
    auto closed = redirected(">&-", {"timers", "add", "60", "tea"});
    EXPECT_EQ(closed.status, exitFailure);
    EXPECT_NE(fileText(folder / "data/Pellucor/Shared/timers.json").find("tea"), std::string::npos);
}

// `pellucor --watch … | head -1`: the watch ends once its reader has gone,
// whether it has more to print (stats), prints only on a change (timers, a
// command whose line stays the same) or has printed nothing yet; a watched
// command ends with it and is not kept.
TEST_F(ToolOutputTest, AWatchEndsQuietlyOnceItsReaderHasGone) {
    const std::string started = folder / "started";
    const std::string noteStart = "echo $$ > '" + started + "'; ";
    struct Case {
        std::vector<std::string> arguments;
        bool printsFirst;
    };
    const Case cases[] = {
        {{"stats", "--interval", "0.5"}, true},
        {{"timers"}, true},
        {{"run", "srv", "--", "sh", "-c", noteStart + "echo ready; sleep 60"}, true},
        {{"run", "tick", "--", "sh", "-c", noteStart + "while :; do echo tick; sleep 0.3; done"}, true},
        {{"run", "quiet", "--", "sh", "-c", noteStart + "exec sleep 60"}, false},
    };
    for (const auto& c : cases) {
        const std::string& name = c.arguments[0] == "run" ? c.arguments[1] : c.arguments[0];
        std::filesystem::remove(started);
        auto options = pellucorWatching(c.arguments, environment());
        options.standardError = platform::ProcessStream::pipe();
        auto child = platform::ChildProcess::spawn(options);
        ASSERT_TRUE(child);
        if (c.printsFirst) {
            pollfd ready{child->standardOutput(), POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 20'000), 1) << name;
            char first[64];
            ASSERT_GT(::read(child->standardOutput(), first, sizeof first), 0);
        } else {
            for (int waited = 0; waited < 400 && fileText(started).empty(); ++waited)
                ::poll(nullptr, 0, 50);
        }
        child->closeStandardOutput();
        auto status = child->waitFor(20);
        if (!status) child->terminate(1);
        ASSERT_TRUE(status) << name << " still runs";
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + SIGPIPE})) << name;
        char errors[256];
        EXPECT_EQ(::read(child->standardError(), errors, sizeof errors), 0) << name;
        if (c.arguments[0] != "run") continue;
        const pid_t command = std::atoi(fileText(started).c_str());
        ASSERT_GT(command, 0) << name;
        EXPECT_FALSE(processRuns(command)) << name;
        if (processRuns(command)) ::kill(command, SIGKILL);
        EXPECT_EQ(fileText(folder / "data/Pellucor/Shared/shell-commands.json").find(name), std::string::npos);
    }
}

// A reader that takes nothing holds the output's write; an interrupt still
// ends the run within its grace, with the signal's status.
TEST_F(ToolOutputTest, AnInterruptEndsARunWhoseOutputIsBlocked) {
    struct Case {
        bool watch;
        int signal;
    };
    for (const Case c : {Case{false, SIGINT}, Case{true, SIGTERM}}) {
        auto options = pellucorWatching({"run", "count", "--", "seq", "1", "100000"}, environment());
        if (!c.watch) options.arguments.erase(options.arguments.begin() + 1);
        auto child = platform::ChildProcess::spawn(options);
        ASSERT_TRUE(child);
        // Full: the tool's next write waits for a read that never comes.
        const int capacity = ::fcntl(child->standardOutput(), F_GETPIPE_SZ);
        int waiting = 0;
        for (int waited = 0; waited < 400 && waiting < capacity; ++waited) {
            ::poll(nullptr, 0, 50);
            ::ioctl(child->standardOutput(), FIONREAD, &waiting);
        }
        ASSERT_EQ(waiting, capacity) << c.watch;
        ::kill(child->pid(), c.signal);
        auto status = child->waitFor(20);
        if (!status) child->terminate(1);
        ASSERT_TRUE(status) << c.watch << ": the blocked write held the interrupt";
        EXPECT_EQ(*status, (platform::ExitStatus{platform::ExitStatus::Kind::exited, 128 + c.signal})) << c.watch;
    }
}

// Every row's help, as text and as JSON, from `help NAME` and `NAME --help`.
TEST_F(ToolOutputTest, EverySubcommandsHelpPrintsAsTextAndAsJson) {
    for (const auto& command : toolCommands()) {
        const std::string name(command.name);
        for (const bool json : {false, true}) {
            std::ostringstream out, errors;
            ToolSession session({.json = json}, out, errors);
            EXPECT_EQ(helpCommand(session, {name}), 0) << name;
            EXPECT_EQ(errors.str(), "") << name;
            if (json)
                EXPECT_EQ(nlohmann::json::parse(out.str())["name"], name);
            else
                EXPECT_EQ(out.str().rfind("usage: pellucor " + name, 0), 0u) << out.str();

            const std::vector<std::string> asked =
                json ? std::vector<std::string>{"--json", name, "--help"} : std::vector<std::string>{name, "--help"};
            auto run = runPellucor(asked, environment());
            EXPECT_EQ(run.status, 0) << name << ": " << run.errors;
            EXPECT_EQ(run.output, out.str()) << name;
        }
    }
}

}  // namespace
}  // namespace pellucor::kit
