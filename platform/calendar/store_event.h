#pragma once

// One occurrence of an event as the platform's calendar store gives it:
// repeating events come already expanded, one value per occurrence.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace pellucor::platform {

// A calendar colour as the store keeps it; a colour given in a form the
// store cannot read (a name, a pattern) does not convert to sRGB.
struct StoreColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool convertsToSRGB = true;

    std::optional<StoreColor> inSRGB() const { return convertsToSRGB ? std::optional(*this) : std::nullopt; }
    friend bool operator==(const StoreColor&, const StoreColor&) = default;
};

struct StoreCalendar {
    std::string title;
    std::optional<StoreColor> color;
};

// The store's participant states; only `declined` matters to the kit.
enum class ParticipantStatus { unknown = 0, pending = 1, accepted = 2, declined = 3, tentative = 4, delegated = 5 };
// The store's event states.
enum class EventStatus { none = 0, confirmed = 1, tentative = 2, canceled = 3 };

struct StoreAttendee {
    std::string address;
    bool isCurrentUser = false;
    ParticipantStatus participantStatus = ParticipantStatus::unknown;
};

struct StoreEvent {
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::shared_ptr<const StoreCalendar> calendar;
    std::optional<std::string> title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    // The event's URL field, as an absolute string.
    std::optional<std::string> url;
    std::string calendarItemIdentifier;
    std::optional<std::string> eventIdentifier;
    bool isAllDay = false;
    EventStatus status = EventStatus::none;
    std::vector<StoreAttendee> attendees;
};

}  // namespace pellucor::platform
