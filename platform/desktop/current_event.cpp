/*
 * Keeps one process-wide optional event behind a mutex. A Scope saves the value it finds and puts
 * it back when it ends, so nested scopes must end in reverse order.
 */
#include "platform/desktop/current_event.h"

#include <mutex>

namespace pellucor::platform {

namespace {
std::mutex eventLock;
std::optional<DesktopEvent>& currentDesktopEvent() {
    static std::optional<DesktopEvent> event;
    return event;
}
}  // namespace

std::optional<DesktopEvent> CurrentEvent::get() {
    std::lock_guard lock(eventLock);
    return currentDesktopEvent();
}

CurrentEvent::Scope::Scope(const DesktopEvent& event) {
    std::lock_guard lock(eventLock);
    previous_ = currentDesktopEvent();
    currentDesktopEvent() = event;
}

CurrentEvent::Scope::~Scope() {
    std::lock_guard lock(eventLock);
    currentDesktopEvent() = previous_;
}

}  // namespace pellucor::platform
