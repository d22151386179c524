#pragma once

// One thing playing on the Mac as the now-playing monitor knows it: which
// road reported it (a player of the media bridge, a player asked by
// AppleScript, or the system's own session), the track, its state and
// position, and the MediaRemote command numbers the player accepts, with
// what a view derives from them. Plain values; any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "platform/foundation/date.h"

namespace pellucor::kit {

// The MediaRemote command numbers this kit reads and sends.
namespace MediaRemoteCommand {
inline constexpr std::int64_t play = 0;
inline constexpr std::int64_t pause = 1;
inline constexpr std::int64_t togglePlayPause = 2;
inline constexpr std::int64_t nextTrack = 4;
inline constexpr std::int64_t previousTrack = 5;
inline constexpr std::int64_t skipForward = 17;
inline constexpr std::int64_t skipBackward = 18;
inline constexpr std::int64_t changePlaybackPosition = 24;
}  // namespace MediaRemoteCommand

struct NowPlayingSource {
    struct Origin {
        enum class Kind { player, script, system };
        Kind kind = Kind::system;
        // The bridge's key of a player, or the bundle identifier of a polled one.
        std::string payload;

        static Origin player(std::string key) { return {Kind::player, std::move(key)}; }
        static Origin script(std::string bundleIdentifier) { return {Kind::script, std::move(bundleIdentifier)}; }
        static Origin system() { return {Kind::system, {}}; }
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    static constexpr double defaultRate = 1.0;
    static constexpr double defaultSkipInterval = 15.0;

    Origin origin;
    std::optional<std::string> appID;
    std::optional<std::string> appName;
    std::string title;
    std::optional<std::string> artist;
    bool isPlaying = false;
    std::optional<double> duration;
    std::optional<double> elapsed;
    std::optional<platform::Date> stamp;
    double rate = defaultRate;
    std::set<std::int64_t> commands;
    double skipInterval = defaultSkipInterval;
    std::optional<std::string> artworkKey;

    friend bool operator==(const NowPlayingSource&, const NowPlayingSource&) = default;

    // A player's key; else the app's identifier, its name or the title.
    std::string id() const;
    // "artist · app", leaving out what is absent.
    std::string subtitle() const;
    // Seconds into the item at `date`: extrapolated while playing, within
    // 0 and the duration; none without a duration or an elapsed time.
    std::optional<double> position(platform::Date date) const;

    bool hasTrackCommands() const;
    bool hasSkipCommands() const;
    bool canSeek() const;
    bool seeksOnly() const;
    bool canGoBack() const;
    bool canGoForward() const;
    // The same content, with positions within 2 s of each other now.
    bool isSameMoment(const NowPlayingSource& other, platform::Date now) const;

    // Symbol names of the back and forward buttons.
    std::string backwardSymbol() const;
    std::string forwardSymbol() const;
};

}  // namespace pellucor::kit
