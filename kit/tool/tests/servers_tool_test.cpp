/*
 * Runs the built tool against real child processes that listen on a port, and checks how `servers`
 * lists them and how `servers stop` ends them. A test makes a folder under /tmp, hands it to a
 * ListenerChild, and waits for nothing but a port above zero before it calls the tool. The child's
 * port and pid then serve twice: to pick its entry out of whatever else listens on this machine,
 * and to build the exact text expected. After a stop, the child itself is asked which signal ended
 * it, so the tool's word is checked against what happened to the process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/servers/tests/listener_child.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {
namespace {

DevToolRun runServersTool(const std::vector<std::string>& arguments) {
    return runPellucor(arguments, DevTool::environment({}));
}

TEST(ServersToolTest, ListsOurListenerAndStopsIt) {
    char pattern[] = "/tmp/pellucor-servers-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/api");
    std::ofstream(folder + "/api/go.mod") << "module api\n";
    ListenerChild child(folder + "/api", "node");
    // ASSERT rather than EXPECT: without a port there is nothing to look up or to stop below.
    ASSERT_GT(child.port, 0);

    auto listed = runServersTool({"--json", "servers"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    const auto json = nlohmann::json::parse(listed.output);
    // Other programs may be listening here too, so the entry is matched by pid and not by its
    // place in the list.
    auto found = std::find_if(json["servers"].begin(), json["servers"].end(),
                              [&](const auto& server) { return server["pid"] == child.pid; });
    // Must end the test on a miss, because the next lines dereference `found`.
    ASSERT_NE(found, json["servers"].end());
    EXPECT_EQ((*found)["port"], child.port);
    EXPECT_EQ((*found)["project"], "api");
    EXPECT_EQ((*found)["kind"], "server");
    EXPECT_NE(runServersTool({"servers"})
                  .output.find(std::to_string(child.port) + "  api  node (" + std::to_string(child.pid) + ")"),
              std::string::npos);

    // A word that is no port is a usage error. It comes before the real stop, which still needs
    // the child running.
    EXPECT_EQ(runServersTool({"servers", "stop", "x"}).status, exitUsage);
    auto stopped = runServersTool({"servers", "stop", std::to_string(child.port)});
    EXPECT_EQ(stopped.status, 0) << stopped.errors;
    // A stop without --force ends the process by SIGTERM; SIGKILL here would mean that it was
    // given no chance to clean up.
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    std::filesystem::remove_all(folder);
}

// A project folder's name is outside text: its new line prints escaped.
TEST(ServersToolTest, OutsideNamesStayWithinTheirLine) {
    char pattern[] = "/tmp/pellucor-servers-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/we\nb");
    std::ofstream(folder + "/we\nb/go.mod") << "module web\n";
    ListenerChild child(folder + "/we\nb", "node");
    ASSERT_GT(child.port, 0);
    auto listed = runServersTool({"servers"});
    // The new line is byte 0x0a, so the folder "we\nb" prints as the characters we\x0ab, where the
    // last b belongs to the name. Both the short name and the project column must escape it.
    EXPECT_NE(listed.output.find(std::to_string(child.port) + "  we\\x0ab  node (" + std::to_string(child.pid) +
                                 ")  project we\\x0ab  "),
              std::string::npos)
        << listed.output;
    std::filesystem::remove_all(folder);
}

// "stopped" only once the rescan after the signal no longer shows the
// process on the port; else the failure names what still listens there.
TEST(ServersToolTest, StopSaysWhatStillListensOnThePort) {
    char pattern[] = "/tmp/pellucor-servers-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    {
        ListenerChild stubborn(folder, "python3", {.ignoresTerm = true});
        ASSERT_GT(stubborn.port, 0);
        const std::string port = std::to_string(stubborn.port);
        auto refused = runServersTool({"servers", "stop", port});
        EXPECT_EQ(refused.status, exitFailure);
        EXPECT_EQ(refused.errors, "pellucor: sent SIGTERM to python3 (" + std::to_string(stubborn.pid) +
                                      "), which still listens (try --force)\n");
        // The refused stop has to leave the process alive, since the forced stop below needs the
        // same one.
        EXPECT_TRUE(stubborn.isRunning());
        auto forced = runServersTool({"servers", "stop", port, "--force"});
        EXPECT_EQ(forced.status, 0) << forced.errors;
        EXPECT_EQ(stubborn.endingSignal(), SIGKILL);
    }
    {
        ListenerChild first(folder, "python3", {.sharesPort = true});
        ASSERT_GT(first.port, 0);
        ListenerChild second(folder, "python3", {.sharesPort = true, .port = first.port});
        // Two listeners on one port are the whole case; on different ports the first stop would
        // simply succeed.
        ASSERT_EQ(second.port, first.port);
        auto once = runServersTool({"servers", "stop", std::to_string(first.port)});
        EXPECT_EQ(once.status, exitFailure);
        // Which of the two the tool stops is left open, so the test asks which one survived and
        // expects the message to name that one.
        ListenerChild& left = first.isRunning() ? first : second;
        EXPECT_NE(once.errors.find(", but python3 (" + std::to_string(left.pid) + ") still listens on port " +
                                   std::to_string(first.port) + "\n"),
                  std::string::npos)
            << once.errors;
        // With one listener left, the same command now succeeds and its output names the survivor.
        auto again = runServersTool({"servers", "stop", std::to_string(first.port)});
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(again.output,
                  "stopped python3 (" + std::to_string(left.pid) + ") on port " + std::to_string(first.port) + "\n");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellucor::kit
