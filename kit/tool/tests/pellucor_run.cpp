/*
 * Launches the built tool for the tests, either run to its end or described as options for a
 * watcher that the caller spawns, and reads files and `/proc` to tell what a run left behind.
 */
#include "kit/tool/tests/pellucor_run.h"

#include <gtest/gtest.h>

#include "platform/foundation/files.h"

namespace pellucor::kit {

DevToolRun runPellucor(const std::vector<std::string>& arguments, const DevTool::Environment& environment,
                       double timeout) {
    auto run = DevTool::run(PELLUCOR_TOOL, arguments, environment, std::nullopt, timeout);
    EXPECT_TRUE(run) << "pellucor did not start";
    // Read as a failure, so no later check takes it for a success.
    return run ? *run : DevToolRun{.status = -1};
}

std::string fileText(const std::string& path) {
    auto text = platform::readFile(path, 1 << 20);
    return text ? *text : std::string();
}

bool processRuns(pid_t pid) {
    // The state follows the name, which closes with the last ')'.
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto state = stat.rfind(')');
    // For `12 (a) b) S 1` the last ')' is the name's end and the state letter stands two
    // characters on. A process that is gone gives empty text, where no ')' is found, so the answer
    // is false.
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

platform::ProcessOptions pellucorWatching(const std::vector<std::string>& arguments,
                                          const DevTool::Environment& environment) {
    platform::ProcessOptions options;
    options.executable = PELLUCOR_TOOL;
    // An argument vector opens with the program itself.
    options.arguments = {PELLUCOR_TOOL, "--watch"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    options.environment = entries;
    options.standardOutput = platform::ProcessStream::pipe();
    return options;
}

}  // namespace pellucor::kit
