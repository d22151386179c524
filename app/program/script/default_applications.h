#pragma once

// The applications of the default world that exercise a window manager: one
// with a minimum size, one whose sizes come in cell steps, one that answers
// slowly, one whose window cannot be resized, and a floating palette to leave
// alone. Their windows lie behind the ones already open.

#include "platform/desktop/desktop.h"

namespace pellucor {

void openDefaultApplications(platform::Desktop& world);

}  // namespace pellucor
