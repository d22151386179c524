#pragma once

// Hands a command to Terminal instead of running it here: a short zsh
// script in a private folder of ours, which Terminal is asked to open and
// which is deleted two minutes later. Whether Terminal opened it is never
// known, so callers say they asked it. Main thread only.

#include <optional>
#include <string>

#include "kit/dev/shell/shell_command.h"

namespace pellucor::kit {

struct ShellCommandTerminal {
    ShellCommandTerminal() = delete;

    static constexpr const char* bundleIdentifier = "com.apple.Terminal";
    static constexpr double removalDelay = 120;

    // "$XDG_RUNTIME_DIR/Pellucor Commands", else "Pellucor Commands" in our
    // own 0700 cache folder; none without either.
    static std::optional<std::string> folder();
    static std::string quoted(const std::string& text);
    static std::string script(const ShellCommand& command);
    // True when Terminal was asked to open the script. The folder must be a
    // real folder of ours with mode 0700, and the script is made afresh
    // (never through a link) and renamed into place; otherwise false.
    static bool open(const ShellCommand& command);
    static void removeFiles();
};

}  // namespace pellucor::kit
