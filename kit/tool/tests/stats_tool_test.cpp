// `pellucor stats` on this machine, run as the user would run it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/process.h"
#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::kit {
namespace {

using platform::ExitStatus;
using ::testing::MatchesRegex;

class StatsToolTest : public ::testing::Test {
  protected:
    // Runs the built tool with HOME and XDG_RUNTIME_DIR in the temporary folder, so the user's own
    // files there do not shape the result. The first argument is the program's name, as argv[0];
    // the caller's words follow it.
    platform::ProcessOutput run(std::vector<std::string> arguments) const {
        platform::ProcessOptions options;
        options.executable = PELLUCOR_TOOL;
        options.arguments = {"pellucor"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment =
            std::vector<std::string>{"HOME=" + temporary.path(), "XDG_RUNTIME_DIR=" + temporary.path()};
        auto output = platform::runProcess(options, 30.0);
        EXPECT_TRUE(output);
        // EXPECT does not leave the function, so a run that failed to give an output still needs a
        // value to return: one whose status is unknown.
        return output ? std::move(output.value()) : platform::ProcessOutput{ExitStatus::unknown()};
    }

    platform::testing::TemporaryFolder temporary;
};

TEST_F(StatsToolTest, PrintsThisMachinesFigures) {
    const auto output = run({"stats", "--interval", "0.5"});
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    // The figures differ from run to run, so the pattern fixes the wording alone. The gpu line and
    // the startup disk may be absent.
    EXPECT_THAT(output.standardOutput,
                MatchesRegex("cpu: [0-9.]+% \\(user [0-9.]+%, system [0-9.]+%, [0-9]+ cores\\)\n"
                             "memory: .+ of .+ used \\([0-9.]+%\\), pressure (normal|warning|critical), swap .+\n"
                             "network: down .+/s, up .+/s\n"
                             "(gpu: .+\n)?"
                             "disk: read .+/s, write .+/s(, startup disk .+ free of .+)?\n"));

    const auto json = nlohmann::json::parse(run({"--json", "stats", "--interval", "0.5"}).standardOutput);
    // JSON gives the load as a share from 0 to 1, where the text gives a percentage.
    EXPECT_GE(json["cpu"].get<double>(), 0);
    EXPECT_LE(json["cpu"].get<double>(), 1);
    EXPECT_GT(json["memoryTotal"].get<std::uint64_t>(), json["memoryUsed"].get<std::uint64_t>());
    EXPECT_GE(json["down"].get<double>(), 0);
}

TEST_F(StatsToolTest, RefusesAnIntervalOutOfBounds) {
    // One value below the range, one above it, one that is no number, and "nan", which parses as a
    // number but compares false with both bounds.
    for (const auto& interval : {"0.1", "61", "soon", "nan"}) {
        const auto output = run({"stats", "--interval", interval});
        // Comparing the kind as well as the code tells a refusal from an end by signal.
        EXPECT_EQ(output.status, (ExitStatus{ExitStatus::Kind::exited, 2})) << interval;
        EXPECT_EQ(output.standardOutput, "");
    }
}

}  // namespace
}  // namespace pellucor::kit
