#pragma once

// Texts taken from the tools' raw bytes.

#include <string>
#include <string_view>

namespace pellucor::kit {

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string aiUsageValidText(std::string_view bytes);
// ASCII letters lowercased, as the plan tables compare.
std::string aiUsageLowercased(std::string_view text);

}  // namespace pellucor::kit
