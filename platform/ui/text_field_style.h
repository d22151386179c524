#pragma once

// The plain text-field style: the field draws its text and nothing of its
// own around it (no border, no background), for fields that sit on a shape
// of the caller's.

#include "platform/ui/environment.h"
#include "platform/ui/view.h"

namespace pellucor::platform::ui {

inline const EnvironmentKey<bool> plainTextFieldStyle{"textFieldStyle.plain", false};

inline View textFieldStylePlain(const View& view) { return view.environment(plainTextFieldStyle, true); }

}  // namespace pellucor::platform::ui
