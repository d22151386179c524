#pragma once

// The version rules the updater applies: an update must be newer than the
// running copy and, to be taken on its own, keep its major version.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kit/lifecycle/app_version.h"

namespace pellucor::UpdatePolicy {

std::optional<AppVersion> version(std::string_view text);
// The first number, 0 when there is none.
std::int64_t majorVersion(const AppVersion& version);
// False unless both texts are versions.
bool isNewer(std::string_view candidate, std::string_view current);
bool isSameMajorUpdate(std::string_view current, std::string_view candidate);

}  // namespace pellucor::UpdatePolicy
