#pragma once

// The transport commands a source can be sent, and the texts that carry
// them: the bridge's command lines, the MediaRemote scripts and the
// AppleScript verbs. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellucor::kit {

enum class NowPlayingCommand { play, pause, togglePlayPause, nextTrack, previousTrack, skipForward, skipBackward };

struct MediaCommandText {
    MediaCommandText() = delete;
    static std::int64_t number(NowPlayingCommand command);
    // None for the skip commands, which a polled player is not sent.
    static std::optional<std::string> verb(NowPlayingCommand command);

    // A player key goes into a line between spaces: one with white space or
    // control characters could make another command, so none is made.
    static bool isSafePlayerKey(std::string_view key);
    // "cmd KEY N" or, without a key, "cmd N"; none for an unsafe key.
    static std::optional<std::string> commandLine(const std::optional<std::string>& key, std::int64_t number);
    // "seek KEY 12.50" or "seek 12.50".
    static std::optional<std::string> seekLine(const std::optional<std::string>& key, double seconds);

    static std::string commandScript(std::int64_t number);
    static std::string positionScript(double seconds);
    static std::string seekVerb(double seconds);
    // "%.2f" with a point whatever the locale.
    static std::string twoDecimals(double seconds);
    // The shortest text that reads back as the same number, in fixed
    // notation, a whole number with ".0".
    static std::string shortestDecimal(double seconds);
};

}  // namespace pellucor::kit
