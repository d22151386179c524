#pragma once

// The calendar-store work of the agenda and the month events, on a serial
// queue of the reader's own: the access state and the events of a span
// (cancelled events and invitations the user declined left out, the rest
// converted and sorted in the agenda order), the access request, and the
// store handle, kept while access lasts. Completions run on the main loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/calendar/agenda_event.h"
#include "platform/calendar/calendar_store.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::kit {

class CalendarStoreReader {
  public:
    // The span to read, worked out on the queue when the read runs; none
    // when it cannot be formed.
    using Window = std::function<std::optional<platform::DateInterval>()>;
    using Completion = std::function<void(AgendaAccess, std::vector<AgendaEvent>)>;

    CalendarStoreReader(std::string label, platform::CalendarStore& store);
    CalendarStoreReader(const CalendarStoreReader&) = delete;
    CalendarStoreReader& operator=(const CalendarStoreReader&) = delete;

    void read(Window window, Completion completion);
    // On the queue only.
    std::pair<AgendaAccess, std::vector<AgendaEvent>> readEvents(const Window& window);
    void requestAccess(std::function<void()> completion);
    void dropStore();
    // The store's events as the agenda takes them: cancelled events and
    // invitations the user declined left out, the rest converted and
    // sorted in the agenda order.
    static std::vector<AgendaEvent> agendaEvents(const std::vector<platform::StoreEvent>& storeEvents);
    // The span of `days` days from the start of today in the user's calendar.
    static Window days(int days);

  private:
    platform::CalendarStore& calendarStore_;
    // Touched on the queue only.
    std::unique_ptr<platform::EventStore> store_;
    // Last, so it ends (running what was handed over) before the rest.
    platform::SerialQueue queue_;
};

}  // namespace pellucor::kit
