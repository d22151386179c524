#pragma once

// The prepared text of a calendar file handed to libical's parser a piece at
// a time, in time linear in the text: libical's own feed of a string looks
// for a line's end again for each piece it hands on, which costs the square
// of a long line. A parse has a deadline: once it is past, the components
// still to come in a calendar are not handed on, so the whole ones before
// stay and the file is read in part. A component that runs past the deadline
// itself (one event of a million lines) is closed where it stands, and the
// caller drops it: it is the last of its calendar. Internal to the calendar
// files' reading.

#include <optional>
#include <string_view>

#include "platform/foundation/clock.h"

namespace pellucor::platform {

class IcsLineFeed {
  public:
    // The text as icsPreparedText gives it; the deadline on the clock's
    // uptime.
    IcsLineFeed(std::string_view text, const Clock& clock, double deadline)
        : text_(text), clock_(clock), deadline_(deadline) {}

    // libical's line generator, `data` the feed: the next piece of at most
    // `size` - 1 bytes, ending at the end of its line; none at the end.
    static char* next(char* out, size_t size, void* data);
    // Whether the deadline passed with components still to come.
    bool outOfTime() const { return skipped_; }
    // The calendar object (0 the first) whose last component was cut short,
    // if one was.
    std::optional<size_t> cutCalendar() const { return cutCalendar_; }

  private:
    // Moves on to the next line to hand on; false at the end.
    bool nextLine();

    std::string_view text_;
    const Clock& clock_;
    double deadline_;
    // The line being handed on: where its next piece begins and where it ends.
    size_t at_ = 0;
    size_t lineEnd_ = 0;
    // Where the next line begins.
    size_t next_ = 0;
    // Components open in the text before the next line.
    size_t depth_ = 0;
    // Bytes handed on since the clock was last looked at.
    size_t sinceLook_ = 0;
    // Components open when the deadline was seen, less those closed since.
    size_t openAtCut_ = 0;
    // Calendar objects begun so far.
    size_t calendars_ = 0;
    std::optional<size_t> cutCalendar_;
    bool outOfTime_ = false;
    bool skipped_ = false;
};

}  // namespace pellucor::platform
