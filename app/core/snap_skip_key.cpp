/*
 * Turns a skip key into its raw text and back, and tests it against event modifier flags. Reading
 * text back compares it with each case's own raw value, so both directions share one spelling.
 */
#include "app/core/snap_skip_key.h"

namespace pellucor {

const std::array<SnapSkipKey, SnapSkipKey::count>& SnapSkipKey::allCases() {
    static const std::array<SnapSkipKey, count> cases = {none, command, option, control, shift};
    return cases;
}

std::optional<SnapSkipKey> SnapSkipKey::fromRawValue(std::string_view text) {
    for (SnapSkipKey key : allCases()) {
        if (key.rawValue() == text) return key;
    }
    return std::nullopt;
}

std::string_view SnapSkipKey::rawValue() const {
    switch (value_) {
        case none:
            return "none";
        case command:
            return "command";
        case option:
            return "option";
        case control:
            return "control";
        case shift:
            return "shift";
    }
    return "none";
}

// Other held modifiers make no difference: flags of (1 << 17) | (1 << 20) match both shift and
// command, but not option.
bool SnapSkipKey::matches(std::uint64_t flags) const {
    switch (value_) {
        case none:
            return false;
        case command:
            return (flags & commandFlag) != 0;
        case option:
            return (flags & optionFlag) != 0;
        case control:
            return (flags & controlFlag) != 0;
        case shift:
            return (flags & shiftFlag) != 0;
    }
    return false;
}

}  // namespace pellucor
