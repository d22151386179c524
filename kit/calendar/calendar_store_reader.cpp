/*
 * Keeps the event store on one queue: store_ is touched only in blocks posted there, and answers
 * go back through the main run loop. A read checks access, makes the store if there is none, asks
 * the window for its span and converts what the store returns into sorted agenda events. The store
 * is dropped when access is missing, after an access request and on dropStore, and the next
 * granted read makes a new one.
 */
#include "kit/calendar/calendar_store_reader.h"

#include <algorithm>
#include <map>

#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

CalendarStoreReader::CalendarStoreReader(std::string label, platform::CalendarStore& store)
    : calendarStore_(store), queue_(std::move(label)) {}

// The block runs on the queue at the time of the read, so it uses the calendar and day current
// then. With days 8, a read on Monday afternoon spans from that Monday's midnight to midnight at
// the start of Tuesday a week later.
CalendarStoreReader::Window CalendarStoreReader::days(int days) {
    return [days]() -> std::optional<platform::DateInterval> {
        const auto calendar = platform::Calendar::current();
        // The real clock: the demonstration's shift is the views' business.
        const platform::Date start = calendar.startOfDay(platform::Date::now());
        const auto end = calendar.adding(platform::CalendarUnit::day, days, start);
        if (!end) return std::nullopt;
        return platform::DateInterval{start, *end};
    };
}

void CalendarStoreReader::read(Window window, Completion completion) {
    queue_.async([this, window = std::move(window), completion = std::move(completion)] {
        auto read = readEvents(window);
        platform::RunLoop::main().async([completion, access = read.first, events = std::move(read.second)]() mutable {
            completion(access, std::move(events));
        });
    });
}

std::pair<AgendaAccess, std::vector<AgendaEvent>> CalendarStoreReader::readEvents(const Window& window) {
    const AgendaAccess access = agendaAccess(calendarStore_.authorizationStatus());
    if (access != AgendaAccess::granted) {
        // A store made under an earlier grant isn't kept for use after access returns.
        store_.reset();
        return {access, {}};
    }
    if (!store_) store_ = std::make_unique<platform::EventStore>(calendarStore_);
    const auto span = window();
    // A span that can't be computed gives an empty list but still reports access as granted, so
    // views don't take it for a refusal.
    if (!span) return {AgendaAccess::granted, {}};
    return {AgendaAccess::granted, agendaEvents(store_->events(span->start, span->end))};
}

std::vector<AgendaEvent> CalendarStoreReader::agendaEvents(const std::vector<platform::StoreEvent>& storeEvents) {
    std::vector<AgendaEvent> events;
    events.reserve(storeEvents.size());
    // Occurrences of one event share its texts: each is cleaned and searched
    // for a link once.
    std::map<const platform::StoreEventTexts*, AgendaEventTexts> worked;
    for (const auto& event : storeEvents) {
        if (event.status == platform::EventStatus::canceled) continue;
        const auto& attendees = event.attendees();
        // Only the current user's own refusal hides an event; other attendees may decline without
        // effect.
        const bool declined = std::any_of(attendees.begin(), attendees.end(), [](const auto& attendee) {
            return attendee.isCurrentUser && attendee.participantStatus == platform::ParticipantStatus::declined;
        });
        if (declined) continue;
        // The key is the address of the shared texts. That works because storeEvents keeps them
        // alive for the whole loop and the map ends with this call.
        auto texts = worked.find(event.texts.get());
        if (texts == worked.end())
            texts = worked.emplace(event.texts.get(), AgendaEventTexts::from(*event.texts)).first;
        // An event that doesn't convert is left out, so the result can be shorter than the input.
        if (auto converted = AgendaEvent::from(event, texts->second)) events.push_back(std::move(*converted));
    }
    sortInAgendaOrder(events);
    return events;
}

void CalendarStoreReader::requestAccess(std::function<void()> completion) {
    queue_.async([this, completion = std::move(completion)] {
        if (!store_) store_ = std::make_unique<platform::EventStore>(calendarStore_);
        // The answer itself is ignored; whoever asked reads the authorization status again in the
        // completion.
        store_->requestFullAccess([this, completion](bool) {
            // The answer may come on any thread; the next read makes a new store.
            queue_.async([this] { store_.reset(); });
            platform::RunLoop::main().async(completion);
        });
    });
}

void CalendarStoreReader::dropStore() {
    queue_.async([this] { store_.reset(); });
}

}  // namespace pellucor::kit
