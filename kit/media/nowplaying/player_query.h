#pragma once

// The two player applications asked by AppleScript while the media bridge
// is not in use: the query each is sent and how its "||"-separated reply
// becomes a source. Pure; any thread.

#include <optional>
#include <span>
#include <string>

#include "kit/media/nowplaying/now_playing_source.h"

namespace pellucor::kit {

struct PlayerQuery {
    struct Player {
        const char* bundleIdentifier;
        // The track's length in seconds, as the player's dictionary gives it.
        const char* durationExpression;
    };
    static constexpr double timeout = 2;

    // In the order they are asked.
    static std::span<const Player> players();
    static std::string body(const Player& player);
    // None for an empty reply, one of more or fewer than five parts, or an empty title.
    static std::optional<NowPlayingSource> source(const std::string& bundleIdentifier,
                                                  const std::optional<std::string>& appName,
                                                  const std::optional<std::string>& reply, platform::Date now);
    // A decimal number, with "," read as "."; none for anything else,
    // "nan", "inf" and hex included.
    static std::optional<double> number(std::string text);
};

}  // namespace pellucor::kit
