/*
 * Builds a shell script that puts tiling settings back after this process has ended, and the
 * options to start it with. The script blocks on its standard input, then checks that the saved
 * values still belong to the given process, and restores key by key.
 */
#include "app/core/mac_tiling_watchdog.h"

#include <string>
#include <vector>

#include "layout/mac_tiling_handover.h"

namespace pellucor {

namespace {

std::string keyList() {
    std::string keys;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        if (!keys.empty()) keys += ' ';
        keys += key.rawValue();
    }
    return keys;
}

}  // namespace

// The empty case is tested first because front() needs a character. "/usr/bin/defaults" passes,
// while a path with a space or a quote does not.
bool isPlainToolPath(std::string_view toolPath) {
    if (toolPath.empty() || toolPath.front() != '/') return false;
    for (char c : toolPath) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '.' || c == '_' || c == '-' || c == '+';
        if (!plain) return false;
    }
    return true;
}

std::string macTilingWatchdogScript(std::string_view toolPath) {
    std::string script;
    // Ignores these signals so that one sent to end the application does not end the script before
    // it has restored anything.
    script += "trap '' INT HUP TERM\n";
    // Returns when the pipe closes, or after a line is written to it.
    script += "read -r line\n";
    script += "d=";
    script += toolPath;
    script += "\n";
    // Exits without touching anything unless values are marked as saved and, next, the owner
    // equals the process id in $1.
    script += "[ \"$($d read \"$2\" macTiling.saved 2>/dev/null)\" = 1 ] || exit 0\n";
    script += "[ \"$($d read \"$2\" macTiling.owner 2>/dev/null)\" = \"$1\" ] || exit 0\n";
    script += "for key in " + keyList() + "; do\n";
    script += "  case \"$($d read \"$2\" \"macTiling.saved.$key\" 2>/dev/null)\" in\n";
    script += "    on) $d write \"$3\" \"$key\" -bool true ;;\n";
    script += "    off) $d write \"$3\" \"$key\" -bool false ;;\n";
    // A key with no saved on or off is deleted, which returns it to the system's default.
    script += "    *) $d delete \"$3\" \"$key\" 2>/dev/null ;;\n";
    script += "  esac\n";
    script += "  $d delete \"$2\" \"macTiling.saved.$key\" 2>/dev/null\n";
    script += "done\n";
    // The owner and the saved mark go last, so both remain in place until the loop has gone
    // through the keys.
    script += "$d delete \"$2\" macTiling.owner 2>/dev/null\n";
    script += "$d delete \"$2\" macTiling.saved";
    return script;
}

platform::ProcessOptions macTilingWatchdogOptions(pid_t pid, std::string_view appDomain,
                                                  std::string_view windowManagerDomain, std::string_view home,
                                                  std::string_view toolPath) {
    platform::ProcessOptions options;
    options.executable = "/bin/sh";
    // The argument after the script becomes $0, which makes the process id $1 and the two domains
    // $2 and $3.
    options.arguments = {"/bin/sh",
                         "-c",
                         macTilingWatchdogScript(toolPath),
                         "sh",
                         std::to_string(pid),
                         std::string(appDomain),
                         std::string(windowManagerDomain)};
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=" + std::string(home)};
    options.standardInput = platform::ProcessStream::pipe();
    options.standardOutput = platform::ProcessStream::null();
    options.standardError = platform::ProcessStream::null();
    options.grouping = platform::ProcessOptions::Grouping::session;
    return options;
}

}  // namespace pellucor
