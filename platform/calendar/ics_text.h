#pragma once

// The text of a calendar file made fit for libical's parser, which reads up
// to a NUL, turns a backslash it does not know into a space, and gives
// nothing for a file with one component left open. Lines are unfolded; NUL
// bytes are dropped; a backslash that escapes nothing in a text value
// (SUMMARY:Path C:\ecommerce) is kept as written; an event not ended before
// the next one begins, or one a write cut short, is dropped, so the whole
// events around it are read; components nested deeper than a calendar
// goes (eight) are dropped with what they hold, and so is a line of more
// parameters than a real one has (32), which libical reads in time that
// grows with their count times the line's length. Internal to the calendar
// files' reading.

#include <optional>
#include <string>
#include <string_view>

#include "platform/calendar/store_event.h"

namespace pellucor::platform {

struct IcsText {
    std::string text;
    // What was wrong with the text's structure; none when nothing was.
    std::optional<StoreFileProblem::Kind> problem;
};

IcsText icsPreparedText(std::string_view text);

}  // namespace pellucor::platform
