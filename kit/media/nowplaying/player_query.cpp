/*
 * Builds the question a polled player is asked and turns its answer into a source. The body asks
 * for title, artist, state, position and duration in that order, and the reply is read by the same
 * places, so both ends must change together. A reply that doesn't fit gives no source at all,
 * while an unreadable number costs just its own field.
 */
#include "kit/media/nowplaying/player_query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "kit/media/nowplaying/automation.h"

namespace pellucor::kit {

namespace {

// The division turns milliseconds into seconds: 215000 becomes 215.
constexpr PlayerQuery::Player knownPlayers[] = {
    {"com.spotify.client", "((duration of current track) / 1000)"},
    {"com.apple.Music", "(duration of current track)"},
};

// Empty parts are kept, so a missing artist still leaves five parts: "a||||b" gives "a", "" and
// "b".
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) break;
        parts.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::span<const PlayerQuery::Player> PlayerQuery::players() { return knownPlayers; }

std::string PlayerQuery::body(const Player& player) {
    // A stopped player returns nothing, which source() reads as no source.
    const std::string bars = Script::quoted("||");
    return "if player state is not stopped then\n    return (name of current track) & " + bars +
           " & (artist of current track) & " + bars + " & (player state as text) & " + bars +
           " & (player position as text) & " + bars + " & (" + player.durationExpression + " as text)\nend if";
}

std::optional<double> PlayerQuery::number(std::string text) {
    // Works on a copy. "12,5" becomes 12.5, but "1.234,5" becomes "1.234.5", whose parse stops
    // before the end and is refused.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan", hence the finite check.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<NowPlayingSource> PlayerQuery::source(const std::string& bundleIdentifier,
                                                    const std::optional<std::string>& appName,
                                                    const std::optional<std::string>& reply, platform::Date now) {
    if (!reply || reply->empty()) return std::nullopt;
    const auto parts = split(*reply, "||");
    // With a separator inside the title or artist the parts can't be told apart, so the reply is
    // dropped.
    if (parts.size() != 5 || parts[0].empty()) return std::nullopt;
    NowPlayingSource source;
    source.origin = NowPlayingSource::Origin::script(bundleIdentifier);
    source.appID = bundleIdentifier;
    source.appName = appName;
    source.title = parts[0];
    if (!parts[1].empty()) source.artist = parts[1];
    source.isPlaying = parts[2] == "playing";
    source.elapsed = number(parts[3]);
    source.duration = number(parts[4]);
    // position() extrapolates from this moment.
    source.stamp = now;
    source.commands = {MediaRemoteCommand::togglePlayPause, MediaRemoteCommand::nextTrack,
                       MediaRemoteCommand::previousTrack, MediaRemoteCommand::changePlaybackPosition};
    return source;
}

}  // namespace pellucor::kit
