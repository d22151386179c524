#pragma once

// A text that gives way whole: where its room would leave nothing of it but
// the ellipsis, it takes no room and shows nothing, so what stands beside it
// has the room.

#include "platform/ui/environment.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

inline const EnvironmentKey<bool> textDropsWhenCutAway{"text.dropsWhenCutAway", false};

inline View droppedWhenCutAway(const View& view) { return view.environment(textDropsWhenCutAway, true); }

}  // namespace pellucor::platform::ui
