#pragma once

// The prepared text of a calendar file handed to libical's parser a piece at
// a time, in time linear in the text: libical's own feed of a string looks
// for a line's end again for each piece it hands on, which costs the square
// of a long line. What it hands on is counted in lines, libical's work on a
// file being some microseconds a line: once a file's lines are handed, the
// components still to come in a calendar are not, so the whole ones before
// stay and the file is read in part; a component's lines past its own count
// are left out, its end kept, and the components after it are read. A parse
// has besides a last guard of time, far past what those counts take, that
// cuts the file as its lines do. A component that runs past the file's
// lines or the guard itself is closed where it stands, and the caller drops
// it: it is the last of its calendar. Internal to the calendar files'
// reading.

#include <optional>
#include <string_view>

#include "platform/foundation/clock.h"

namespace pellucor::platform {

class IcsLineFeed {
  public:
    // The text as icsPreparedText gives it; at most `maxLines` of its lines
    // handed on; the guard's deadline on the clock's uptime.
    IcsLineFeed(std::string_view text, size_t maxLines, const Clock& clock, double deadline)
        : text_(text), maxLines_(maxLines), clock_(clock), deadline_(deadline) {}

    // libical's line generator, `data` the feed: the next piece of at most
    // `size` - 1 bytes, ending at the end of its line; none at the end.
    static char* next(char* out, size_t size, void* data);
    // Whether the deadline passed with components still to come.
    bool outOfTime() const { return skipped_ && !outOfLines_; }
    // Whether lines were left out: of the file, with components still to
    // come, or of a component past its own count.
    bool linesLeftOut() const { return (skipped_ && outOfLines_) || componentCut_; }
    // The calendar object (0 the first) whose last component was cut short,
    // if one was.
    std::optional<size_t> cutCalendar() const { return cutCalendar_; }

    // Lines of one component (an event with all it holds) handed on.
    static constexpr size_t maxComponentLines = 250000;

  private:
    // Moves on to the next line to hand on; false at the end.
    bool nextLine();
    // Leaves out what follows: the rest of the file's components, or of the
    // one open.
    void cut(bool whole);

    std::string_view text_;
    size_t maxLines_;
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
    // Components open when the cut began, less those closed since.
    size_t openAtCut_ = 0;
    // Calendar objects begun so far.
    size_t calendars_ = 0;
    // Lines handed on, of the file and of the component open.
    size_t handed_ = 0;
    size_t componentHanded_ = 0;
    std::optional<size_t> cutCalendar_;
    // A cut is on: of the rest of the file (`whole`), or of one component.
    bool cutting_ = false;
    bool whole_ = false;
    bool outOfLines_ = false;
    bool componentCut_ = false;
    bool skipped_ = false;
};

}  // namespace pellucor::platform
