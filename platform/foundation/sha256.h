#pragma once

// SHA-256 digests.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellucor::platform {

using SHA256Digest = std::array<uint8_t, 32>;

SHA256Digest sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
std::string hexString(const SHA256Digest& digest);

}  // namespace pellucor::platform
