#pragma once

// Base64 text of raw bytes (standard alphabet, padded), the form documents
// store bytes in.

#include <optional>
#include <string>
#include <string_view>

namespace pellucor::platform {

std::string base64Encoded(std::string_view bytes);
// None unless the text is padded standard Base64 with nothing else in it.
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace pellucor::platform
