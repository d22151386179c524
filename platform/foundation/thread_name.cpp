#include "platform/foundation/thread_name.h"

#include <pthread.h>

namespace pellucor::platform {
namespace {

constexpr size_t kernelLimit = 15;  // bytes, without the terminating NUL
thread_local std::string fullName;

}  // namespace

std::string osThreadName(std::string_view name) {
    if (name.size() <= kernelLimit) return std::string(name);
    size_t end = kernelLimit;
    // Back off over UTF-8 continuation bytes so no character is cut in half.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

void setCurrentThreadName(std::string_view name) {
    fullName = std::string(name);
    pthread_setname_np(pthread_self(), osThreadName(name).c_str());
}

std::string currentThreadName() { return fullName; }

std::string currentThreadOSName() {
    char buffer[kernelLimit + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace pellucor::platform
