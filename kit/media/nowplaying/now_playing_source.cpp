/*
 * Derives what a view needs from one reported track: its identity, subtitle, position at a given
 * time, usable buttons and their symbols. Results are computed from the plain fields on demand, so
 * nothing is cached and the methods need no call order. The button and symbol methods rest on the
 * accepted commands. The comparison of two reports rests on the extrapolated position instead of
 * the raw elapsed time.
 */
#include "kit/media/nowplaying/now_playing_source.h"

#include <algorithm>
#include <cmath>

namespace pellucor::kit {

namespace {

bool holds(const std::set<std::int64_t>& commands, std::int64_t a, std::int64_t b) {
    return commands.contains(a) || commands.contains(b);
}

// The interval in the symbol's name, for the intervals the symbol font draws.
std::string intervalSuffix(double interval) {
    // Checked before the cast, since converting NaN or a value outside long's range is undefined.
    if (!std::isfinite(interval) || std::fabs(interval) > 1e6) return "";
    // Rounding comes before matching: 14.6 gives ".15", while 20 is not drawn and leaves the plain
    // symbol name.
    const auto rounded = static_cast<long>(std::round(interval));
    for (long drawn : {5, 10, 15, 30, 45, 60, 75, 90})
        if (rounded == drawn) return "." + std::to_string(rounded);
    return "";
}

}  // namespace

std::string NowPlayingSource::id() const {
    if (origin.kind == Origin::Kind::player) return origin.payload;
    if (appID) return *appID;
    if (appName) return *appName;
    return title;
}

std::string NowPlayingSource::subtitle() const {
    if (artist && appName) return *artist + " · " + *appName;
    if (artist) return *artist;
    if (appName) return *appName;
    return "";
}

std::optional<double> NowPlayingSource::position(platform::Date date) const {
    if (!duration || !(*duration > 0) || !elapsed) return std::nullopt;
    double value = *elapsed;
    if (isPlaying) {
        // Without a stamp the reference is the asked date, so nothing is added. Elapsed 10 stamped
        // 5 s ago at rate 1 gives 15; a negative rate counts as 0.
        const platform::Date reference = stamp.value_or(date);
        value += (date - reference) * (rate > 0 ? rate : 0);
    }
    // Written as a negation so that NaN also ends up at 0.
    if (!(value > 0)) return 0.0;
    return std::min(value, *duration);
}

bool NowPlayingSource::hasTrackCommands() const {
    return holds(commands, MediaRemoteCommand::nextTrack, MediaRemoteCommand::previousTrack);
}

bool NowPlayingSource::hasSkipCommands() const {
    return holds(commands, MediaRemoteCommand::skipForward, MediaRemoteCommand::skipBackward);
}

bool NowPlayingSource::canSeek() const {
    return commands.contains(MediaRemoteCommand::changePlaybackPosition) && duration && *duration > 0;
}

bool NowPlayingSource::seeksOnly() const { return !hasTrackCommands() && !hasSkipCommands() && canSeek(); }

bool NowPlayingSource::canGoBack() const {
    // An empty set leaves the button enabled, and a source that can only seek goes back by
    // changing its position.
    if (commands.empty() || seeksOnly()) return true;
    return holds(commands, MediaRemoteCommand::previousTrack, MediaRemoteCommand::skipBackward);
}

bool NowPlayingSource::canGoForward() const {
    if (commands.empty() || seeksOnly()) return true;
    return holds(commands, MediaRemoteCommand::nextTrack, MediaRemoteCommand::skipForward);
}

bool NowPlayingSource::isSameMoment(const NowPlayingSource& other, platform::Date now) const {
    // Elapsed and stamp are left out because successive reports of one playback differ in both.
    if (origin != other.origin || appID != other.appID || title != other.title || artist != other.artist ||
        isPlaying != other.isPlaying || duration != other.duration || rate != other.rate ||
        commands != other.commands || skipInterval != other.skipInterval || artworkKey != other.artworkKey)
        return false;
    const auto mine = position(now), theirs = other.position(now);
    if (mine && theirs) return std::fabs(*mine - *theirs) < 2.0;
    return !mine && !theirs;
}

std::string NowPlayingSource::backwardSymbol() const {
    // Track commands win over skips when a player accepts both.
    if (hasTrackCommands()) return "backward.fill";
    if (hasSkipCommands() || canSeek()) return "gobackward" + intervalSuffix(skipInterval);
    return "backward.fill";
}

std::string NowPlayingSource::forwardSymbol() const {
    if (hasTrackCommands()) return "forward.fill";
    if (hasSkipCommands() || canSeek()) return "goforward" + intervalSuffix(skipInterval);
    return "forward.fill";
}

}  // namespace pellucor::kit
