#pragma once

// Thread names. The program keeps the whole name; the kernel takes at most 15
// bytes, so the OS gets the longest prefix of whole characters that fits.

#include <string>
#include <string_view>

namespace pellucor::platform {

void setCurrentThreadName(std::string_view name);
// The full name given to `setCurrentThreadName` on this thread; empty if none.
std::string currentThreadName();
// The name the OS holds for this thread (what `ps` and debuggers show).
std::string currentThreadOSName();
// The prefix of `name` the OS gets.
std::string osThreadName(std::string_view name);

}  // namespace pellucor::platform
