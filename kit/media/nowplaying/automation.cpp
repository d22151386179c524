/*
 * Builds AppleScript text and runs scripts as a child process through the script host. guarded()
 * and quoted() only produce text; runNow() runs a script and waits, and run() does the same on a
 * background thread. Failures come back as none and not as errors.
 */
#include "kit/media/nowplaying/automation.h"

#include <thread>

#include "kit/dev/activity/background_read.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

bool Script::isSafeBundleIdentifier(std::string_view identifier) {
    if (identifier.empty()) return false;
    // Checked byte by byte, so quotes, spaces and the bytes of non-ASCII letters are refused; a
    // quote would end the string literal in guarded().
    for (unsigned char c : identifier) {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::string> Script::guarded(const std::string& bundleIdentifier, int timeoutSeconds,
                                           const std::string& body) {
    if (!isSafeBundleIdentifier(bundleIdentifier)) return std::nullopt;
    // The running check surrounds the tell block because telling an application that is not
    // running would launch it. The body goes in as it stands, so texts within it need quoted()
    // first.
    return "if application id \"" + bundleIdentifier + "\" is running then\n    with timeout of " +
           std::to_string(timeoutSeconds) + " seconds\n        tell application id \"" + bundleIdentifier +
           "\"\n            " + body + "\n        end tell\n    end timeout\nend if";
}

std::string Script::quoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        // Backslashes are escaped as well as quotes, otherwise one at the end of the text would
        // escape the closing quote.
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result + "\"";
}

std::optional<std::string> Automation::runNow(platform::ScriptHost& host, const std::string& source, bool javaScript) {
    std::vector<std::string> arguments{scriptRunner};
    // AppleScript is the runner's default language, so only JavaScript needs the option, and it
    // must come before the script.
    if (javaScript) arguments.insert(arguments.end(), {"-l", "JavaScript"});
    arguments.insert(arguments.end(), {"-e", source});
    auto run = host.run(arguments);
    if (!run || !run->status.succeeded() || !platform::isWellFormedUtf8(run->output)) return std::nullopt;
    const char* space = " \t\n\r\v\f";
    const auto first = run->output.find_first_not_of(space);
    // A script that printed only white space gives an empty string, which callers can tell from
    // none, the sign of a failure.
    if (first == std::string::npos) return std::string();
    return run->output.substr(first, run->output.find_last_not_of(space) - first + 1);
}

// The work holds the host by shared pointer, so the host outlives the script even if the caller
// lets go of it.
void Automation::run(std::shared_ptr<platform::ScriptHost> host, std::string source, bool javaScript,
                     std::function<void(std::optional<std::string>)> completion) {
    // No thread, no script: answered as a script that gave nothing.
    readInBackground<std::optional<std::string>>(
        [host = std::move(host), source = std::move(source), javaScript] { return runNow(*host, source, javaScript); },
        std::move(completion), [](const std::string&) { return std::optional<std::string>(); });
}

std::optional<bool> Automation::permission(platform::ScriptHost& host, const std::string& bundleIdentifier) {
    auto status = host.automationStatus(bundleIdentifier);
    if (!status) return std::nullopt;
    if (*status == 0) return true;
    if (*status == platform::ScriptHost::automationDenied) return false;
    // Any other status stays unknown, so it is not mistaken for a refusal.
    return std::nullopt;
}

}  // namespace pellucor::kit
