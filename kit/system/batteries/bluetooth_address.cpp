/*
 * Cuts the text to the length of an address, splits it at dashes and colons, and rebuilds it from
 * six checked pairs. "a4-c3-f0-12-34-56:input" loses ":input" in the cut and comes out as
 * "A4:C3:F0:12:34:56".
 */
#include "kit/system/batteries/bluetooth_address.h"

#include <vector>

namespace pellucor::kit::ConnectedDeviceSources {

namespace {

// Six pairs and five separators: 6 × 2 + 5.
constexpr std::size_t addressCharacters = 17;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The bytes of the first `count` UTF-8 characters.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes are passed over, so the cut falls before a character and never inside
        // one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == count) return text.substr(0, i);
        ++characters;
    }
    return text;
}

}  // namespace

std::optional<std::string> normalisedAddress(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::string_view rest = firstCharacters(text, addressCharacters);
    while (!rest.empty()) {
        auto end = rest.find_first_of("-:");
        auto piece = rest.substr(0, end);
        // Empty pieces between doubled separators are dropped, but they still use up characters:
        // "A4--C3-F0-12-34-56" is cut to end in "5" and is refused below.
        if (!piece.empty()) pieces.push_back(piece);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (pieces.size() != 6) return std::nullopt;
    std::string address;
    for (auto piece : pieces) {
        if (piece.size() != 2 || !isHexDigit(piece[0]) || !isHexDigit(piece[1])) return std::nullopt;
        if (!address.empty()) address += ':';
        for (char c : piece)
            address += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return address;
}

}  // namespace pellucor::kit::ConnectedDeviceSources
