#pragma once

// One line of a `mosaq` script read into words: space separates them, a
// "double quoted" word is kept whole, and a `#` outside quotes starts a
// comment that runs to the end of the line.

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

namespace pellucor {

struct ScriptLine {
    // The command as written, without its comment and outer space: what the
    // script echoes.
    std::string text;
    // None for a blank or comment-only line.
    std::vector<std::string> words;

    // Fails with "unclosed quote" or "not UTF-8 text".
    static platform::Result<ScriptLine, std::string> read(std::string_view line);
};

}  // namespace pellucor
