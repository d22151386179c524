#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "kit/dev/activity/dev_tool.h"
#include "kit/dev/containers/tests/engine_test_server.h"
#include "kit/tool/tests/pellucor_run.h"
#include "kit/tool/tool_command.h"

namespace pellucor::kit {
namespace {

TEST(ContainersToolTest, ListsAndActsThroughOurEngine) {
    if (::access("/usr/local/bin/docker", X_OK) != 0) GTEST_SKIP() << "no docker client";
    EngineTestServer server;
    server.setContainers({{"0123456789abcdef", "web", "running", "Up 1 hour"}});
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
    EXPECT_NE(stopped.output.find("web  exited"), std::string::npos) << stopped.output;
    EXPECT_EQ(pellucor({"containers", "stop", "nothing"}).status, exitFailure);
    EXPECT_EQ(pellucor({"containers", "pause", "web"}).status, exitUsage);
}

}  // namespace
}  // namespace pellucor::kit
