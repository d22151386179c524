/*
 * Keeps one version for the whole process behind a mutex, so a reader gets a complete value even
 * while another thread sets it.
 */
#include "platform/desktop/operating_system.h"

#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex versionLock;
OperatingSystemVersion current;
}  // namespace

OperatingSystemVersion OperatingSystem::version() {
    std::lock_guard lock(versionLock);
    return current;
}

void OperatingSystem::setVersion(OperatingSystemVersion version) {
    std::lock_guard lock(versionLock);
    current = version;
}

}  // namespace pellucor::platform
