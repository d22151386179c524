#pragma once

// An outside text (a path, a title, a branch, a login, what a tool said)
// within one line of the tool's own: its new lines and tabs print escaped, as
// every other control character does, so it cannot pass for a line or a
// column of ours.

#include <string>
#include <string_view>

#include "kit/tool/tool_session.h"

namespace pellucor::kit {

inline std::string outsideField(std::string_view text) { return ToolSession::terminalSafe(text, true); }

}  // namespace pellucor::kit
