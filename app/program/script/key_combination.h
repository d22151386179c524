#pragma once

// A key combination as a script writes it, "ctrl+opt+left" or
// "cmd+shift+f5": modifiers, each named once, then one key. The one table
// of modifier names, for every command that takes modifiers.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace pellucor {

struct KeyCombination {
    std::uint32_t keyCode = 0;
    // Carbon modifier bits.
    std::uint32_t modifiers = 0;

    // Fails with the reason, for a script's error line.
    static platform::Result<KeyCombination, std::string> parse(std::string_view text);
    // Modifiers alone, as a pointer command holds them ("ctrl+opt", "⌃+⌥"):
    // the same names as in a combination, in Carbon bits.
    static platform::Result<std::uint32_t, std::string> parseModifiers(std::string_view text);
    // Carbon modifier bits as an event's modifier flags.
    static unsigned eventFlags(std::uint32_t modifiers);
};

}  // namespace pellucor
