#pragma once

// The window server's session dictionary of the simulated Mac.

#include <optional>

#include "platform/foundation/property_value.h"

namespace pellucor::platform {

using SessionDictionary = PropertyDictionary;

inline constexpr const char* kSessionScreenIsLockedKey = "CGSSessionScreenIsLocked";

// The current session's dictionary; none when there is no session.
std::optional<SessionDictionary> copyCurrentSessionDictionary();

}  // namespace pellucor::platform
