#pragma once

// Text from the bytes that tools print: UTF-8 with every ill-formed sequence
// replaced by U+FFFD, as the monitors show and parse it.

#include <string>
#include <string_view>

namespace pellucor::kit {

std::string decodedUtf8(std::string_view bytes);

}  // namespace pellucor::kit
