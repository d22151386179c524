#pragma once

// The `windows` command's text: every window of every other application,
// front to back, with its frame in the calculator's coordinates (origin at
// the bottom left of the main display, y up) and whether it is minimised,
// full screen or hidden; with `ours`, this program's windows on screen too.

#include <string>

#include "platform/desktop/window_list.h"

namespace pellucor {

// One line a window: application, title, frame and flags.
std::string windowListing(const platform::WindowList& list, bool ours = false);

}  // namespace pellucor
