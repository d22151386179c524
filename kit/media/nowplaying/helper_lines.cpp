/*
 * Turns the JSON lines of a media helper into artwork and a playback state. parse() sorts the
 * lines: artwork is collected in order, while of the other objects only the last one counts. That
 * one becomes a list of players, a single system source or Nothing, with source() reading the
 * fields of one source. Fields of the wrong type are treated as absent, so one odd value does not
 * cost the whole line.
 */
#include "kit/media/nowplaying/helper_lines.h"

#include <cmath>

#include "layout/stored_json.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

std::optional<std::string> text(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Numbers only, and only finite ones: nothing else reaches the positions.
std::optional<double> number(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// One element that is not an integer empties the whole set: [1, 2, 2] gives 1 and 2, but [1, "x"]
// or [1, 1.5] gives nothing.
std::set<std::int64_t> commands(const Json& object) {
    auto found = object.find("commands");
    if (found == object.end() || !found->is_array()) return {};
    std::set<std::int64_t> result;
    for (const auto& element : *found) {
        if (!element.is_number_integer()) return {};
        result.insert(element.get<std::int64_t>());
    }
    return result;
}

}  // namespace

// A title is required, and for a player a key too; without them there is no source. Everything
// else is optional.
std::optional<NowPlayingSource> HelperLines::source(const Json& object, bool player, const DisplayName& displayName) {
    NowPlayingSource source;
    if (player) {
        auto key = text(object, "key");
        if (!key) return std::nullopt;
        source.origin = NowPlayingSource::Origin::player(*key);
    }
    auto title = text(object, "title");
    if (!title) return std::nullopt;
    source.title = *title;
    // The parent's identifier comes before the bundle's own, and the name lookup below then uses
    // whichever was found.
    source.appID = text(object, "parent");
    if (!source.appID) source.appID = text(object, "bundle");
    source.appName = text(object, "app");
    // The lookup is asked only when the helper sent no name, and displayName may be empty.
    if (!source.appName && source.appID && displayName) source.appName = displayName(*source.appID);
    source.artist = text(object, "artist");
    if (auto playing = object.find("playing"); playing != object.end() && playing->is_boolean())
        source.isPlaying = playing->get<bool>();
    source.duration = number(object, "duration");
    source.elapsed = number(object, "elapsed");
    if (auto stamp = number(object, "stamp")) source.stamp = platform::Date::fromUnixTime(*stamp);
    // A rate that is missing, or is not a finite number, falls back to the default, and so does
    // the skip interval.
    source.rate = number(object, "rate").value_or(NowPlayingSource::defaultRate);
    source.commands = commands(object);
    source.skipInterval = number(object, "skip").value_or(NowPlayingSource::defaultSkipInterval);
    source.artworkKey = text(object, "artworkKey");
    return source;
}

HelperLines HelperLines::parse(const std::vector<std::string>& lines, const DisplayName& displayName) {
    HelperLines result;
    std::optional<Json> latest;
    for (const auto& line : lines) {
        // Depth-checked: a line of a million brackets must not exhaust the stack.
        auto parsed = parseStoredJson(line);
        // A line that does not parse, or is not an object, is skipped and does not disturb the
        // state found before it.
        if (!parsed || !parsed->is_object()) continue;
        Json object = std::move(*parsed);
        auto key = text(object, "artworkKey");
        auto artwork = text(object, "artwork");
        // Both fields are needed: a state line can carry an artworkKey too, naming the image
        // without holding it.
        if (key && artwork) {
            result.artworks.emplace_back(std::move(*key), std::move(*artwork));
            continue;
        }
        // Each later state replaces the earlier one whole; fields are not merged.
        latest = std::move(object);
    }
    // With artwork lines alone the state stays as it was constructed, which is not the same path
    // as the Nothing set below.
    if (!latest) return result;
    // An empty players array still gives a Players state with no entries; if players is not an
    // array, the object is read as a single source.
    if (auto players = latest->find("players"); players != latest->end() && players->is_array()) {
        Players state;
        for (const auto& element : *players) {
            if (!element.is_object()) continue;
            // A player without a key or title is left out and the others are kept.
            if (auto player = source(element, true, displayName)) state.players.push_back(std::move(*player));
        }
        state.current = text(*latest, "current");
        result.state = std::move(state);
    } else if (auto system = source(*latest, false, displayName)) {
        result.state = std::move(*system);
    } else {
        // The last object has neither a players array nor a title, so nothing is playing.
        result.state = Nothing{};
    }
    return result;
}

}  // namespace pellucor::kit
