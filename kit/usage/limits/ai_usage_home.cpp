#include "kit/usage/limits/ai_usage_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pellucor::kit {

AIUsageHome AIUsageHome::current() {
    const char* home = std::getenv("HOME");
    AIUsageHome value = at(home && *home ? home : "/tmp");
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') value.applicationSupport = data;
    return value;
}

AIUsageHome AIUsageHome::at(std::string home) {
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    AIUsageHome value;
    value.applicationSupport = home + "/.local/share";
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
