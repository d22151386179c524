#pragma once

// System-defined events (the media keys among them) posted at the HID event
// tap. The simulated Mac keeps what was posted, in order, for the program's
// log and for tests. Any thread.

#include <cstdint>
#include <vector>

namespace pellucor::platform {

struct SystemDefinedEvent {
    static constexpr int type = 14;
    unsigned modifierFlags = 0;
    int subtype = 0;
    std::int64_t data1 = 0;
    std::int64_t data2 = 0;
    friend bool operator==(const SystemDefinedEvent&, const SystemDefinedEvent&) = default;
};

// Posts at the HID tap (tap 0); false when it could not be converted.
bool postSystemDefinedEvent(const SystemDefinedEvent& event);
std::vector<SystemDefinedEvent> postedSystemDefinedEvents();
void clearPostedSystemDefinedEvents();

}  // namespace pellucor::platform
