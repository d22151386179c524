#pragma once

// The calendar as the agenda talks about it: the state of calendar access,
// a calendar's colour and one occurrence of an event, made from the
// platform store's event. Plain values, made on a reader's queue and handed
// to the main thread.

#include <optional>
#include <string>

#include "kit/calendar/agenda_call.h"
#include "kit/calendar/shared_event_text.h"
#include "platform/calendar/store_event.h"
#include "platform/foundation/date.h"
#include "platform/ui/color.h"

namespace pellucor::kit {

enum class AgendaAccess { unknown, notAsked, denied, granted };

// From the store's raw authorisation status: 0 not asked, 3 granted, every
// other value (restricted, denied, write-only, unknown) denied.
AgendaAccess agendaAccess(int authorizationStatus);
// The store's authorisation now; no prompt.
AgendaAccess currentAgendaAccess();
std::string_view agendaAccessName(AgendaAccess access);

struct AgendaColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // Absent without a colour or when it does not convert to sRGB.
    static std::optional<AgendaColor> from(const std::optional<platform::StoreColor>& color);
    platform::ui::Color color() const { return platform::ui::Color::sRGB(red, green, blue, 1.0); }
    friend bool operator==(const AgendaColor&, const AgendaColor&) = default;
};

// What an event's occurrences share, worked out once per event: the
// trimmed title, the cleaned location and the meeting link.
struct AgendaEventTexts {
    SharedEventText title;
    std::optional<SharedEventText> location;
    std::optional<AgendaCall> call;

    static AgendaEventTexts from(const platform::StoreEventTexts& texts);
};

struct AgendaEvent {
    // The calendar item identifier, "@", and the start in seconds since 2001.
    std::string id;
    // The store's event identifier, to show the event in Calendar.
    std::optional<std::string> eventIdentifier;
    // Trimmed, never empty.
    SharedEventText title;
    platform::Date start;
    // Nothing keeps it from lying before `start`.
    platform::Date end;
    bool isAllDay = false;
    // Cleaned; absent when empty or only a link.
    std::optional<SharedEventText> location;
    std::string calendarTitle;
    std::optional<AgendaColor> calendarColor;
    std::optional<AgendaCall> call;

    // How long before a timed start its meeting link can be joined.
    static constexpr double joinLead = 600;

    // None for an event without a start or an end.
    static std::optional<AgendaEvent> from(const platform::StoreEvent& event);
    // The same with its texts worked out already.
    static std::optional<AgendaEvent> from(const platform::StoreEvent& event, const AgendaEventTexts& texts);

    // The calendar's colour, else the system red.
    platform::ui::Color tint() const;
    bool isHappening(platform::Date date) const { return start <= date && date < end; }
    bool hasEnded(platform::Date date) const { return end <= date; }
    bool canJoin(platform::Date date) const { return call && !isAllDay && date >= start - joinLead && date < end; }
    // An event of zero length at `from` belongs to the interval.
    bool overlaps(platform::Date from, platform::Date to) const { return start < to && (end > from || start >= from); }

    // The agenda order: all-day events first, then by start, end, title and
    // id (code points of the composed form).
    static bool isOrderedBefore(const AgendaEvent& lhs, const AgendaEvent& rhs);

    friend bool operator==(const AgendaEvent&, const AgendaEvent&) = default;
};

// Plain text order: code points of the composed form, whatever the locale.
int compareAgendaText(const std::string& a, const std::string& b);

// A stable sort in the agenda order.
void sortInAgendaOrder(std::vector<AgendaEvent>& events);

// The text of an id's start: the shortest decimal that reads back to the
// value, whole numbers with ".0".
std::string agendaSecondsText(double seconds);

}  // namespace pellucor::kit
