#include "kit/usage/limits/ai_usage_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/files.h"

namespace pellucor::kit {

AIUsageHome AIUsageHome::current() {
    // The account's home when HOME is unset or relative, never the
    // temporary folder, where another user could plant a tool's files.
    AIUsageHome value = at(platform::userHomeFolder().value_or("/nonexistent"));
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') value.applicationSupport = data;
    return value;
}

AIUsageHome AIUsageHome::at(std::string home) {
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    AIUsageHome value;
    value.applicationSupport = platform::pathBelow(home, ".local/share");
    value.home = std::move(home);
    return value;
}

bool aiUsageExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool aiUsageIsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool aiUsageIsExecutableFile(const std::string& path) {
    return aiUsageIsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

}  // namespace pellucor::kit
