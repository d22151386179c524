#pragma once

// One calendar read from iCalendar text (an ".ics" file) through libical:
// its title and colour, and its events expanded over a span. The text is
// outside input: it is bounded in size, and a repeating rule is followed for
// a bounded number of steps, so no file can make a read run long.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar/calendar.h"
#include "platform/calendar/store_event.h"

namespace pellucor::platform {

struct IcsLimits {
    // Bytes of one file.
    static constexpr size_t maxBytes = 8 * 1024 * 1024;
    // Steps of one repeating rule per read.
    static constexpr size_t maxRuleSteps = 20000;
    // Occurrences of one calendar per read.
    static constexpr size_t maxOccurrences = 20000;
};

class IcsCalendar {
  public:
    // None when the text is too long or holds no VCALENDAR. The title is
    // the calendar's own name, else `fallbackTitle`.
    static std::shared_ptr<IcsCalendar> parse(std::string_view text, const std::string& fallbackTitle);
    ~IcsCalendar();
    IcsCalendar(const IcsCalendar&) = delete;
    IcsCalendar& operator=(const IcsCalendar&) = delete;

    const std::shared_ptr<const StoreCalendar>& calendar() const { return calendar_; }

    struct Reading {
        // Floating times and all-day dates are read in this zone ("" for
        // the machine's).
        std::string timeZone;
        // Addresses ("someone@example.com") of the user, for attendees.
        std::vector<std::string> currentUserAddresses;
    };
    // The occurrences that overlap [start, end), in file order. Not
    // thread-safe: libical walks a component with iterators of its own.
    std::vector<StoreEvent> occurrences(DateInterval span, const Reading& reading) const;

  private:
    struct Component;
    IcsCalendar() = default;

    std::unique_ptr<Component> root_;
    std::shared_ptr<const StoreCalendar> calendar_;
};

}  // namespace pellucor::platform
