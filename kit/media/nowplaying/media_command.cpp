/*
 * Turns a transport command or a position in seconds into text for one of three roads: a line for
 * the bridge, a JavaScript script that calls MediaRemote, or an AppleScript verb. Commands first
 * become a number or a verb through the two switches; the lines and scripts are then built around
 * that number or a formatted position. A player key is checked before it enters a line. Nothing is
 * stored or sent here, so the calls need no order among themselves.
 */
#include "kit/media/nowplaying/media_command.h"

#include <charconv>
#include <cmath>

#include "kit/media/nowplaying/now_playing_source.h"
#include "platform/foundation/utf8.h"

namespace pellucor::kit {

namespace {

constexpr const char* loadFramework =
    "$.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework/').load;\n";
// Keeps the script in its run loop for 0.4 seconds after the MediaRemote call, where it would
// otherwise end at once.
constexpr const char* runBriefly =
    "$.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(0.4));";

}  // namespace

std::int64_t MediaCommandText::number(NowPlayingCommand command) {
    switch (command) {
        case NowPlayingCommand::play:
            return MediaRemoteCommand::play;
        case NowPlayingCommand::pause:
            return MediaRemoteCommand::pause;
        case NowPlayingCommand::togglePlayPause:
            return MediaRemoteCommand::togglePlayPause;
        case NowPlayingCommand::nextTrack:
            return MediaRemoteCommand::nextTrack;
        case NowPlayingCommand::previousTrack:
            return MediaRemoteCommand::previousTrack;
        case NowPlayingCommand::skipForward:
            return MediaRemoteCommand::skipForward;
        case NowPlayingCommand::skipBackward:
            return MediaRemoteCommand::skipBackward;
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that
    // path.
    return MediaRemoteCommand::play;
}

std::optional<std::string> MediaCommandText::verb(NowPlayingCommand command) {
    switch (command) {
        case NowPlayingCommand::play:
            return "play";
        case NowPlayingCommand::pause:
            return "pause";
        case NowPlayingCommand::togglePlayPause:
            return "playpause";
        case NowPlayingCommand::nextTrack:
            return "next track";
        case NowPlayingCommand::previousTrack:
            return "previous track";
        case NowPlayingCommand::skipForward:
        case NowPlayingCommand::skipBackward:
            return std::nullopt;
    }
    return std::nullopt;
}

bool MediaCommandText::isSafePlayerKey(std::string_view key) {
    if (key.empty() || !platform::isWellFormedUtf8(key)) return false;
    for (std::size_t i = 0; i < key.size();) {
        const auto lead = static_cast<unsigned char>(key[i]);
        // The lead byte alone gives the length, and the bytes after it are read without a bounds
        // check; both rely on the well-formedness test above. For the bytes e3 80 80 the length is
        // 3 and the mask 0x0f, so the point starts at 3 and grows to 0x3000, a wide space, which
        // is refused.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        std::uint32_t point = length == 1 ? lead : lead & (0x3f >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(key[i + k]) & 0x3f);
        i += length;
        // The first range takes the low controls and the plain space together, the second the
        // delete character, the upper controls and the no-break space.
        const bool control = point <= 0x20 || (point >= 0x7f && point <= 0xa0);
        const bool space = point == 0x1680 || (point >= 0x2000 && point <= 0x200a) || point == 0x2028 ||
                           point == 0x2029 || point == 0x202f || point == 0x205f || point == 0x3000 || point == 0xfeff;
        if (control || space) return false;
    }
    return true;
}

std::optional<std::string> MediaCommandText::commandLine(const std::optional<std::string>& key, std::int64_t number) {
    // Without a key there is nothing to refuse, so a line always comes back; the monitor
    // dereferences the result unchecked on that path. The same holds for seekLine.
    if (!key) return "cmd " + std::to_string(number);
    if (!isSafePlayerKey(*key)) return std::nullopt;
    return "cmd " + *key + " " + std::to_string(number);
}

std::optional<std::string> MediaCommandText::seekLine(const std::optional<std::string>& key, double seconds) {
    if (!key) return "seek " + twoDecimals(seconds);
    if (!isSafePlayerKey(*key)) return std::nullopt;
    return "seek " + *key + " " + twoDecimals(seconds);
}

std::string MediaCommandText::commandScript(std::int64_t number) {
    // Order matters in the script: the framework is loaded, the function bound with its return and
    // argument types, and only then called.
    return std::string(loadFramework) + "ObjC.bindFunction('MRMediaRemoteSendCommand', ['bool', ['int', 'id']]);\n" +
           "$.MRMediaRemoteSendCommand(" + std::to_string(number) + ", $.NSDictionary.dictionary);\n" + runBriefly;
}

std::string MediaCommandText::positionScript(double seconds) {
    return std::string(loadFramework) + "ObjC.bindFunction('MRMediaRemoteSetElapsedTime', ['void', ['double']]);\n" +
           "$.MRMediaRemoteSetElapsedTime(" + shortestDecimal(seconds) + ");\n" + runBriefly;
}

std::string MediaCommandText::seekVerb(double seconds) { return "set player position to " + twoDecimals(seconds); }

std::string MediaCommandText::twoDecimals(double seconds) {
    // An infinity or NaN would be written as a word instead of a number, so it becomes 0.
    if (!std::isfinite(seconds)) seconds = 0;
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // it still fits, so the result's error code is not looked at.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

std::string MediaCommandText::shortestDecimal(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // 12 becomes "12.0", while 12.5 already has its point and stays as it is.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace pellucor::kit
