#pragma once

// Extended attributes of one item, never following a symbolic link. Linux
// keeps an unprivileged program's attributes in the "user." namespace, so a
// name such as "com.apple.quarantine" is stored as "user.com.apple.quarantine".

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

Result<void, OSError> setExtendedAttribute(const std::string& path, const std::string& name, const std::string& value);
std::optional<std::string> extendedAttribute(const std::string& path, const std::string& name);
// Removing an attribute that is not there is success.
Result<void, OSError> removeExtendedAttribute(const std::string& path, const std::string& name);
// The names, in the platform's form (without "user.").
std::vector<std::string> extendedAttributeNames(const std::string& path);

}  // namespace pellucor::platform
