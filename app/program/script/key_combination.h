#pragma once

// A key combination as a script writes it, "ctrl+opt+left" or
// "cmd+shift+f5": modifiers, each named once, then one key.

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
};

}  // namespace pellucor
