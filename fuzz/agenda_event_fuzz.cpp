// Calendar files and invitation texts are written by outside senders: any
// bytes must read as a calendar or be refused, expand to a bounded number of
// occurrences, and convert to events whose links and texts keep their
// bounds. The first byte chooses how the rest is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/calendar/agenda_event.h"
#include "kit/calendar/calendar_store_reader.h"
#include "platform/calendar/ics_calendar.h"
#include "platform/calendar/link_detector.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

void checkLinks(std::string_view text) {
    size_t previousEnd = 0;
    for (const auto& match : platform::LinkDetector().matches(text)) {
        if (match.begin < previousEnd || match.length == 0 || match.begin + match.length > text.size())
            __builtin_trap();
        previousEnd = match.begin + match.length;
    }
    auto call = AgendaCall::find({std::string(text)});
    // What was found is what its link names.
    if (call && AgendaCallService::fromURL(call->url) != call->service) __builtin_trap();
}

void checkCalendar(std::string_view text) {
    auto calendar = platform::IcsCalendar::parse(text, "fuzz");
    if (!calendar) return;
    const platform::Date from = *platform::Date::fromISO8601("2026-01-01T00:00:00Z");
    const auto occurrences =
        calendar->occurrences({from, from + 40 * 86400.0}, {"Europe/Berlin", {"me@example.com"}}).events;
    if (occurrences.size() > platform::IcsLimits::maxOccurrences) __builtin_trap();
    for (size_t i = 1; i < occurrences.size(); ++i)
        if (occurrences[i].startDate && occurrences[i - 1].startDate &&
            *occurrences[i].startDate < *occurrences[i - 1].startDate)
            __builtin_trap();
    // As the readers take them: each event's texts worked once.
    for (const auto& event : CalendarStoreReader::agendaEvents(occurrences)) {
        if (event.title.empty()) __builtin_trap();
        if (event.location && event.location->empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        checkCalendar(rest);
    else
        checkLinks(rest);
    return 0;
}
