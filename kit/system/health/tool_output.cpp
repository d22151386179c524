#include "kit/system/health/tool_output.h"

namespace pellucor::kit {

std::optional<std::string> toolOutput(const std::string& path, const std::vector<std::string>& arguments,
                                      double timeout, DevToolTiming timing) {
    // Our environment and folder are passed on; no input, and what the tool
    // says on its error stream is read only to be dropped.
    const auto run = DevTool::run(path, arguments, std::nullopt, std::nullopt, timeout, timing);
    // Output cut at the limit is no longer the tool's answer.
    if (!run || !run->succeeded() || run->outputCut) return std::nullopt;
    return run->output;
}

}  // namespace pellucor::kit
