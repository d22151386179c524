#pragma once

// An outside text (a path, a title, a branch, a login, what a tool said)
// within one line of the tool's own: its new lines, tabs, line separators and
// invisible characters print escaped, as every other control character does,
// so it cannot pass for a line or a column of ours; a byte that is no part of a UTF-8 character prints as
// \xHH, so a file name the file system holds in another encoding reaches the
// terminal as text.

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "kit/tool/tool_session.h"

namespace pellucor::kit {

inline std::string outsideField(std::string_view text) {
    std::string wellFormed;
    for (std::size_t i = 0; i < text.size();) {
        std::int32_t used = static_cast<std::int32_t>(i);
        UChar32 c = 0;
        U8_NEXT(text.data(), used, static_cast<std::int32_t>(text.size()), c);
        if (c < 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
            wellFormed += escaped;
            ++i;
        } else {
            wellFormed.append(text.substr(i, static_cast<std::size_t>(used) - i));
            i = static_cast<std::size_t>(used);
        }
    }
    return ToolSession::terminalSafe(wellFormed, true);
}

}  // namespace pellucor::kit
