#include "kit/tool/tests/pellucor_run.h"

#include <gtest/gtest.h>

namespace pellucor::kit {

DevToolRun runPellucor(const std::vector<std::string>& arguments, const DevTool::Environment& environment,
                       double timeout) {
    auto run = DevTool::run(PELLUCOR_TOOL, arguments, environment, std::nullopt, timeout);
    EXPECT_TRUE(run) << "pellucor did not start";
    // Read as a failure, so no later check takes it for a success.
    return run ? *run : DevToolRun{.status = -1};
}

}  // namespace pellucor::kit
