/*
 * Keeps one optional event behind a mutex that both the getter and the setter take; the getter
 * returns a copy, so a later set does not change what a caller holds.
 */
#include "platform/desktop/apple_event.h"

#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex currentLock;
std::optional<AppleEventDescriptor>& current() {
    static std::optional<AppleEventDescriptor> event;
    return event;
}
}  // namespace

std::optional<AppleEventDescriptor> AppleEventManager::currentEvent() {
    std::lock_guard guard(currentLock);
    return current();
}

void AppleEventManager::setCurrentEvent(std::optional<AppleEventDescriptor> event) {
    std::lock_guard guard(currentLock);
    current() = std::move(event);
}

}  // namespace pellucor::platform
