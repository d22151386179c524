/*
 * Runs the containers command against sockets that the tests open themselves, so no real engine is
 * touched. DOCKER_HOST points the docker client at the test's socket and HOME at a temporary
 * folder. The three tests stand for an engine that answers, one that answers with an error, and
 * one that takes connections but stays silent. In the last two the command must fail with the
 * reason and print no list, as a wrong state would mislead more than none.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/containers/tests/engine_test_server.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

TEST(ContainersToolTest, ListsAndActsThroughOurEngine) {
    // The command works through the docker client, so without an executable one at this path there
    // is nothing to test and the test is skipped, not failed.
    if (::access("/usr/local/bin/docker", X_OK) != 0) GTEST_SKIP() << "no docker client";
    EngineTestServer server;
    server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour"}});
    // The socket's path and the home folder come from the server, which has to outlive each run
    // made through this function.
    auto pellucor = [&](std::vector<std::string> arguments) {
        return runPellucor(
            arguments, DevTool::environment({{"DOCKER_HOST", "unix://" + server.path}, {"HOME", server.folder}}), 120);
    };
    auto listed = pellucor({"--json", "containers"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    auto json = nlohmann::json::parse(listed.output);
    EXPECT_EQ(json["engine"], "running");
    EXPECT_EQ(json["containers"][0]["name"], "web");
    EXPECT_EQ(json["containers"][0]["state"], "running");

    auto stopped = pellucor({"containers", "stop", "web"});
    EXPECT_EQ(stopped.status, 0) << stopped.errors;
    // The row printed after the action shows the new state, not the running one that was set
    // above.
    EXPECT_NE(stopped.output.find("web  exited"), std::string::npos) << stopped.output;
    // A name that no container has is known only after asking the engine, so it is a failure. A
    // verb outside the three, or an empty name, is wrong as typed and gives a usage error.
    EXPECT_EQ(pellucor({"containers", "stop", "nothing"}).status, exitFailure);
    EXPECT_EQ(pellucor({"containers", "pause", "web"}).status, exitUsage);
    EXPECT_EQ(pellucor({"containers", "start", ""}).errors,
              "pellucor: usage: pellucor containers [start|stop|restart NAME]\n");

    // What the engine says prints within its row (the server's answer is JSON as written).
    server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour\\n  db\\texited", "a\\nFAKE\\tb\\u2028c"}});
    const auto text = pellucor({"containers"});
    // The doubled backslashes above leave \n and \t as JSON escapes, which become a real line
    // break and tab once the answer is parsed. Here they must be visible as \x0a and \x09.
    EXPECT_NE(text.output.find("  web  running  Up 1 hour\\x0a  db\\x09exited  "), std::string::npos) << text.output;
    // U+2028 is a line separator outside ASCII, so a check for control bytes alone would miss it.
    EXPECT_NE(text.output.find(" a\\x0aFAKE\\x09b\\u2028c:8080\n"), std::string::npos) << text.output;
    // Counts the line breaks of the whole output, so a row that the engine's text broke in two
    // would show up as a third.
    EXPECT_EQ(std::count(text.output.begin(), text.output.end(), '\n'), 2) << text.output;
}

// A docker that fails on a live engine got no list: the look and an action
// say why and fail, rather than call the engine stopped.
TEST(ContainersToolTest, ALookWhoseDockerFailsSaysWhyAndFails) {
    if (::access("/usr/local/bin/docker", X_OK) != 0) GTEST_SKIP() << "no docker client";
    EngineTestServer server;
    server.answer([](const std::string&, const std::string& target) -> std::optional<std::string> {
        // Only the container list is made to fail. For other requests this function gives no
        // answer of its own, so the engine still counts as running.
        if (target.find("/containers/json") == std::string::npos) return std::nullopt;
        const std::string body = R"({"message":"out of threads"})";
        // Content-Length is taken from the body itself. If it were larger the client would wait
        // for bytes that never come, and if smaller it would cut the message.
        return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    const auto environment = DevTool::environment({{"DOCKER_HOST", "unix://" + server.path}, {"HOME", server.folder}});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"containers"}, std::vector<std::string>{"containers", "start", "web"}}) {
        const auto run = runPellucor(arguments, environment, 120);
        EXPECT_EQ(run.status, exitFailure) << arguments.size();
        EXPECT_EQ(run.output, "");
        // The engine's own words reach the user within one line, and are the same for the look and
        // for the action.
        EXPECT_EQ(run.errors, "pellucor: docker failed: Error response from daemon: out of threads\n");
    }
}

// A docker that never answers leaves the engine's state unknown: the look
// fails rather than call it stopped.
TEST(ContainersToolTest, AnEngineThatNeverAnswersFailsTheLook) {
    // A real docker found first hangs on the silent socket as the stand-in does.
    platform::testing::TemporaryFolder home;
    // The script is put where the command looks under HOME. It uses exec so that sleep takes the
    // shell's place: ending the process then ends the wait too, with no child left holding the
    // output open.
    std::filesystem::create_directories(home / ".orbstack/bin");
    std::ofstream(home / ".orbstack/bin/docker") << "#!/bin/sh\nexec sleep 60\n";
    ::chmod((home / ".orbstack/bin/docker").c_str(), 0755);
    // A socket that takes connections, so the engine seems up.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed at the start, so the path copied in below is followed by a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = home / "engine.sock";
    // The path must be shorter than the field, not equal to it, to leave room for the closing zero
    // byte. A deep temporary folder could break this, so it is checked before the copy.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Nothing calls accept. The kernel completes connections for a listening socket by itself, so
    // connecting succeeds and then no byte comes back.
    ASSERT_EQ(::listen(listening, 8), 0);
    const auto environment = DevTool::environment({{"DOCKER_HOST", "unix://" + path}, {"HOME", home.path()}});
    // A watch goes on, saying that its state is no answer's.
    auto watcher = platform::ChildProcess::spawn(pellucorWatching({"containers"}, environment));
    ASSERT_TRUE(watcher);
    const auto run = runPellucor({"containers"}, environment, 60);
    EXPECT_EQ(run.status, exitFailure);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pellucor: docker did not answer in time\n");
    std::string watched;
    char buffer[256];
    // A read may return part of a line, so the text is gathered until it holds the engine's line
    // and ends with a line break.
    for (pollfd ready{watcher->standardOutput(), POLLIN, 0};
         watched.find("engine:") == std::string::npos || !watched.ends_with('\n');) {
        // The wait for output is bounded, so a watch that prints nothing fails the test instead of
        // hanging it. A read of 0 bytes means that the watch has ended, which fails too.
        ASSERT_EQ(::poll(&ready, 1, 30'000), 1) << watched;
        const ssize_t count = ::read(watcher->standardOutput(), buffer, sizeof buffer);
        ASSERT_GT(count, 0) << watched;
        watched.append(buffer, static_cast<size_t>(count));
    }
    // Unlike the single look, the watch does print a state, and puts the reason right beside it.
    EXPECT_NE(watched.find("engine: stopped, docker did not answer in time\n"), std::string::npos) << watched;
    ::kill(watcher->pid(), SIGINT);
    // An interrupt is how a user ends a watch, and it must leave even while docker is not
    // answering.
    EXPECT_TRUE(watcher->waitFor(10));
    ::close(listening);
}

}  // namespace
}  // namespace pellucor::kit
