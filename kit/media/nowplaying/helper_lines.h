#pragma once

// What one batch of the media helper's lines says: the artwork lines (a key
// and Base64 image bytes) in order, and the last state line, read as the
// list of the bridge's players with the system's current one, as the
// system's own session, or as nothing playing. Lines that are no JSON
// object are skipped. Pure; any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/media/nowplaying/now_playing_source.h"

namespace pellucor::kit {

struct HelperLines {
    struct Players {
        std::vector<NowPlayingSource> players;
        std::optional<std::string> current;
    };
    struct Nothing {};
    using State = std::variant<Players, NowPlayingSource, Nothing>;

    // (key, Base64 text), in the batch's order.
    std::vector<std::pair<std::string, std::string>> artworks;
    // None when the batch held no state line.
    std::optional<State> state;

    // The display name of an application by bundle identifier, for a source
    // that names none.
    using DisplayName = std::function<std::optional<std::string>(const std::string& bundleIdentifier)>;

    static HelperLines parse(const std::vector<std::string>& lines, const DisplayName& displayName);
    // One source from a state line or a players element; none without a
    // title (or, for a player, a key).
    static std::optional<NowPlayingSource> source(const nlohmann::json& object, bool player,
                                                  const DisplayName& displayName);
};

}  // namespace pellucor::kit
