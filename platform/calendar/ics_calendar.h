#pragma once

// One calendar read from iCalendar text (an ".ics" file) through libical:
// its title and colour, and its events expanded over a span. The text is
// outside input: it is bounded in size, and one read follows the repeating
// rules of its events and of its own time zones for a bounded number of
// steps, each of its series its own share, so no file can make a read run
// long and no series hides the others. The bounds count work, never time,
// so one file reads the same on every machine; a clock is only a last guard
// far past what any file within the bounds takes. A text damaged on the way (cut off, an event not ended)
// keeps its whole events; one of several calendar objects (files put end to
// end) is read as one.
// A zone the platform knows by
// name is the platform's, whatever rules the file gives it; the file's own
// rules serve only for names the platform does not know.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar/calendar.h"
#include "platform/calendar/store_event.h"
#include "platform/foundation/clock.h"

namespace pellucor::platform {

struct IcsLimits {
    // Bytes of one file.
    static constexpr size_t maxBytes = 8 * 1024 * 1024;
    // Lines of one file libical parses, some microseconds each: the whole
    // events within them are read.
    static constexpr size_t maxLines = 750000;
    // Steps of repeating rules, the events' and the zones' together, in one
    // read: of one calendar, or of all a store reads as one. A step is one
    // start libical gives, and each period of its rule it passed on the way.
    static constexpr size_t maxSteps = 200000;
    // Of those, steps of one zone of the file's own.
    static constexpr size_t maxZoneSteps = 10000;
    // Time zones of the file's own one read of one calendar makes (the
    // platform's zones are not counted).
    static constexpr size_t maxZones = 64;
    // The last guard: processor seconds past which a parse of one file, or
    // one read of one calendar, stops, though no file within the other
    // bounds comes near it.
    static constexpr double guardSeconds = 300.0;
    // Occurrences of one read, the earliest kept: of one calendar, or of
    // all a store reads as one.
    static constexpr size_t maxOccurrences = 20000;
};

class IcsCalendar {
  public:
    struct Parsed {
        // None when the text is too long or holds no calendar.
        std::shared_ptr<IcsCalendar> calendar;
        // What was wrong with the text, when something was.
        std::optional<StoreFileProblem::Kind> problem;
    };
    // The title is the calendar's own name, else `fallbackTitle`; `source`
    // names the calendar in what a read leaves out (its file's name; the
    // title when empty). At most `maxLines` of the text are parsed (at most
    // the limit). The guard is measured on the clock's uptime (the reading
    // thread's processor time when none is given). A parse either stops
    // keeps the whole components parsed by then, the file read in part.
    static Parsed read(std::string_view text, const std::string& fallbackTitle, const std::string& source = {},
                       const Clock* clock = nullptr, size_t maxLines = IcsLimits::maxLines,
                       double guardSeconds = IcsLimits::guardSeconds);
    static std::shared_ptr<IcsCalendar> parse(std::string_view text, const std::string& fallbackTitle) {
        return read(text, fallbackTitle).calendar;
    }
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
        // The guard of a read is measured on this clock's uptime; the
        // reading thread's processor time when none is given.
        const Clock* clock = nullptr;
        // The read's share, when it is one of several calendars read as one:
        // steps it takes and occurrences it shows, at most the limits.
        size_t steps = IcsLimits::maxSteps;
        size_t maxOccurrences = IcsLimits::maxOccurrences;
    };
    struct Occurrences {
        // In the order of their starts.
        std::vector<StoreEvent> events;
        // What the bounds cut: from when on occurrences are missing, and
        // the series cut, by name.
        StoreOmissions leftOut;
        // Whether its share of steps or occurrences cut it: a larger share
        // shows more.
        bool shareSpent = false;
        // Steps it took.
        size_t stepsSpent = 0;
    };
    // The occurrences that overlap [start, end), one per event and moment.
    // Not thread-safe: libical walks a component with iterators of its own.
    Occurrences occurrences(DateInterval span, const Reading& reading) const;

  private:
    struct Component;
    IcsCalendar() = default;

    std::unique_ptr<Component> root_;
    std::shared_ptr<const StoreCalendar> calendar_;
    std::string source_;
};

}  // namespace pellucor::platform
