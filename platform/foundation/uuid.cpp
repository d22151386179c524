/*
 * Makes, reads and writes 128-bit identifiers as sixteen bytes in the order their hex digits
 * appear in the text.
 */
#include "platform/foundation/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace pellucor::platform {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Positions in the 36-character text, where the 8-4-4-4-12 groups meet.
constexpr bool isDash(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

UUID UUID::random() {
    Bytes bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `filled` until all sixteen are there.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::abort();  // no source of randomness: identifiers could collide
        }
    }
    // The upper half of byte 6 becomes the version, 4, so 0xAB turns into 0x4B. Byte 8 gets the
    // variant bits 10 on top, so 0xFF turns into 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return UUID(bytes);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    size_t out = 0;
    for (size_t i = 0; i < text.size();) {
        if (isDash(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = isDash(i + 1) ? -1 : hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The length check leaves 32 digits beside the four dashes, so `out` ends at exactly 16.
        bytes[out++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // These count bytes, not characters: four bytes are eight digits, which puts the first
        // dash at position 8, as `isDash` expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace pellucor::platform
