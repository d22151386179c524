/*
 * Hashes a byte string with one OpenSSL call and spells the digest as hexadecimal text; the
 * one-step helper simply chains the two.
 */
#include "platform/foundation/sha256.h"

#include <openssl/sha.h>

namespace pellucor::platform {

SHA256Digest sha256(std::string_view bytes) {
    SHA256Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::string hexString(const SHA256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t b : digest) {
        // High nibble first, so the byte 0x2F becomes "2f".
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) { return hexString(sha256(bytes)); }

}  // namespace pellucor::platform
