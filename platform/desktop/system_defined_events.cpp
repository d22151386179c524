/*
 * Keeps posted events in one process-wide list; each call takes the mutex, and readers get a copy
 * that later posts leave unchanged.
 */
#include "platform/desktop/system_defined_events.h"

#include <mutex>

namespace pellucor::platform {

namespace {

std::mutex lock;
// Callers hold `lock` while they use the reference.
std::vector<SystemDefinedEvent>& posted() {
    static std::vector<SystemDefinedEvent> events;
    return events;
}

}  // namespace

bool postSystemDefinedEvent(const SystemDefinedEvent& event) {
    std::lock_guard guard(lock);
    posted().push_back(event);
    return true;
}

std::vector<SystemDefinedEvent> postedSystemDefinedEvents() {
    std::lock_guard guard(lock);
    return posted();
}

void clearPostedSystemDefinedEvents() {
    std::lock_guard guard(lock);
    posted().clear();
}

}  // namespace pellucor::platform
