/*
 * Makes the key that run and stop links carry, writes the parameters of such a link and resolves
 * received parameters to a stored command. Resolving checks the application's own key, then the
 * link's key, then the id, and a failure at any step gives the same empty answer.
 */
#include "kit/dev/shell/shell_command_link.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "platform/foundation/base64.h"

namespace pellucor::kit {

std::optional<std::string> ShellCommandLink::makeKey() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // The call may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on until all 32 are there.
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        filled += static_cast<size_t>(n);
    }
    std::string key = platform::base64Encoded(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    std::replace(key.begin(), key.end(), '+', '-');
    std::replace(key.begin(), key.end(), '/', '_');
    // 32 bytes encode to 44 characters, the last of them one "=", which leaves the 43 of
    // keyLength.
    std::erase(key, '=');
    return key;
}

bool ShellCommandLink::isValidKey(std::string_view key) {
    // The length is a minimum, so longer keys pass.
    if (key.size() < keyLength) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::map<std::string, std::string> ShellCommandLink::parameters(const platform::UUID& id, const std::string& key) {
    return {{idParameter, id.uuidString()}, {keyParameter, key}};
}

bool ShellCommandLink::keysMatch(std::string_view a, std::string_view b) {
    // Differences are gathered with OR and the loop has no early exit, so the time taken does not
    // tell where two keys part. The shorter text is padded with zeros; unequal lengths have
    // already set a bit that nothing clears.
    unsigned difference = a.size() != b.size() ? 1 : 0;
    const size_t longest = std::max(a.size(), b.size());
    for (size_t i = 0; i < longest; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= x ^ y;
    }
    return difference == 0;
}

std::optional<ShellCommand> ShellCommandLink::command(const std::map<std::string, std::string>& parameters,
                                                      const std::string& key,
                                                      const std::vector<ShellCommand>& commands) {
    // Without this check a blank or short stored key could be matched by a link carrying the same
    // short text.
    if (!isValidKey(key)) return std::nullopt;
    auto given = parameters.find(keyParameter);
    if (given == parameters.end() || !keysMatch(given->second, key)) return std::nullopt;
    auto idText = parameters.find(idParameter);
    if (idText == parameters.end()) return std::nullopt;
    auto id = platform::UUID::fromString(idText->second);
    if (!id) return std::nullopt;
    // If two commands share an id, the first in the list wins.
    for (const auto& command : commands)
        if (command.id == *id) return command;
    return std::nullopt;
}

}  // namespace pellucor::kit
