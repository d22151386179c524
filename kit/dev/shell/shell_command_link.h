#pragma once

// Requests to run or stop a command carried in links that only the
// application holding the key can make: a link names the command's id and
// carries the key; a link whose key does not match resolves to nothing.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dev/shell/shell_command.h"

namespace pellucor::kit {

struct ShellCommandLink {
    ShellCommandLink() = delete;

    static constexpr const char* runAction = "run";
    static constexpr const char* stopAction = "stop";
    static constexpr const char* idParameter = "id";
    static constexpr const char* keyParameter = "key";
    static constexpr std::size_t keyLength = 43;

    // 32 random bytes in unpadded Base64url; none when the system's random
    // source fails (there is no fallback).
    static std::optional<std::string> makeKey();
    static bool isValidKey(std::string_view key);
    static std::map<std::string, std::string> parameters(const platform::UUID& id, const std::string& key);
    static std::optional<ShellCommand> command(const std::map<std::string, std::string>& parameters,
                                               const std::string& key, const std::vector<ShellCommand>& commands);
    // In time that depends only on the two lengths.
    static bool keysMatch(std::string_view a, std::string_view b);
};

}  // namespace pellucor::kit
