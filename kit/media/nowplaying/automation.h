#pragma once

// Scripts for other applications: the guarded AppleScript that speaks to an
// application only while it runs and for a bounded time, string literals,
// running a script through the platform's script host, and the automation
// permission. Keeps no state.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scripting/script_host.h"

namespace pellucor::kit {

struct Script {
    Script() = delete;
    // Identifiers are put into script text unescaped, so only these pass.
    static bool isSafeBundleIdentifier(std::string_view identifier);
    // None for an identifier that is not safe: nothing is run for it.
    static std::optional<std::string> guarded(const std::string& bundleIdentifier, int timeoutSeconds,
                                              const std::string& body);
    static std::string quoted(std::string_view text);
};

struct Automation {
    Automation() = delete;
    static constexpr const char* scriptRunner = "/usr/bin/osascript";

    // What the script printed, trimmed of white space and line breaks at
    // both ends; none when it did not run successfully or printed ill-formed
    // UTF-8. Blocks: never on the main thread.
    static std::optional<std::string> runNow(platform::ScriptHost& host, const std::string& source, bool javaScript);
    // The same on a thread of its own; `completion` runs on the main loop.
    static void run(std::shared_ptr<platform::ScriptHost> host, std::string source, bool javaScript,
                    std::function<void(std::optional<std::string>)> completion);
    // True: allowed; false: the user denied it; none: cannot tell. Never asks.
    static std::optional<bool> permission(platform::ScriptHost& host, const std::string& bundleIdentifier);
};

}  // namespace pellucor::kit
