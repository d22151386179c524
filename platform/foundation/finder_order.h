#pragma once

// The order the file browser gives names: letters before case, digits by
// their number ("App 2" before "App 10"), in the user's locale. Safe from
// any thread.

#include <string>

namespace pellucor::platform {

// Strict: equal names are not less either way.
bool finderOrderLess(const std::string& left, const std::string& right);

}  // namespace pellucor::platform
