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

// The texts of an event, one immutable copy that all its occurrences share.
struct StoreEventTexts {
    std::optional<std::string> title;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    // The event's URL field, as an absolute string.
    std::optional<std::string> url;
    std::vector<StoreAttendee> attendees;
};

struct StoreEvent {
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::shared_ptr<const StoreCalendar> calendar;
    // Never null in what the store gives.
    std::shared_ptr<const StoreEventTexts> texts = std::make_shared<const StoreEventTexts>();
    std::string calendarItemIdentifier;
    std::optional<std::string> eventIdentifier;
    bool isAllDay = false;
    EventStatus status = EventStatus::none;

    const std::optional<std::string>& title() const { return texts->title; }
    const std::optional<std::string>& location() const { return texts->location; }
    const std::optional<std::string>& notes() const { return texts->notes; }
    const std::optional<std::string>& url() const { return texts->url; }
    const std::vector<StoreAttendee>& attendees() const { return texts->attendees; }
    // The texts to change, as a test or a simulation builds an event: a copy
    // of this event's own from then on.
    StoreEventTexts& editTexts() {
        auto own = std::make_shared<StoreEventTexts>(*texts);
        StoreEventTexts& editable = *own;
        texts = std::move(own);
        return editable;
    }
};

// What a read left out where one of its bounds cut it.
struct StoreOmissions {
    // Occurrences from this moment on are missing: a calendar held more
    // occurrences, or rule steps, than one read takes.
    std::optional<Date> eventsFrom;
    // Calendar files not read: past the count of files read, or too large.
    size_t filesNotRead = 0;

    bool any() const { return eventsFrom || filesNotRead > 0; }
    // The earlier cut of the two and the sum of the files.
    void add(const StoreOmissions& other) {
        if (other.eventsFrom && (!eventsFrom || *other.eventsFrom < *eventsFrom)) eventsFrom = other.eventsFrom;
        filesNotRead += other.filesNotRead;
    }
};

}  // namespace pellucor::platform
