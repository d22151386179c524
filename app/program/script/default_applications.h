#pragma once

// The applications of the default world that exercise a window manager: one
// with a minimum size, one whose sizes come in cell steps, one that answers
// slowly, one whose window cannot be resized, and a floating palette to leave
// alone. Their windows lie behind the ones already open.

#include <string>

#include "platform/desktop/desktop.h"

namespace pellucor {

void openDefaultApplications(platform::Desktop& world);

// Every application of the default world gets a simulated bundle in
// `folder` (its name, identifier, version and icon), installed so the
// workspace finds it as a Mac finds an installed application. False when a
// bundle could not be written.
bool installDefaultBundles(platform::Desktop& world, const std::string& folder);

}  // namespace pellucor
