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
    ASSERT_GT(child.port, 0);

    auto listed = runServersTool({"--json", "servers"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    const auto json = nlohmann::json::parse(listed.output);
    auto found = std::find_if(json["servers"].begin(), json["servers"].end(),
                              [&](const auto& server) { return server["pid"] == child.pid; });
    ASSERT_NE(found, json["servers"].end());
    EXPECT_EQ((*found)["port"], child.port);
    EXPECT_EQ((*found)["project"], "api");
    EXPECT_EQ((*found)["kind"], "server");
    EXPECT_NE(runServersTool({"servers"})
                  .output.find(std::to_string(child.port) + "  api  node (" + std::to_string(child.pid) + ")"),
              std::string::npos);

    EXPECT_EQ(runServersTool({"servers", "stop", "x"}).status, exitUsage);
    auto stopped = runServersTool({"servers", "stop", std::to_string(child.port)});
    EXPECT_EQ(stopped.status, 0) << stopped.errors;
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellucor::kit
