#pragma once

// The track the lyrics are looked up for, as the lyrics feature keys it:
// title and artist trimmed (an empty artist is none), a duration only when
// it is a positive finite number of seconds; and the simpler track a second
// search tries (bracketed parts, "feat." guests and second artists cut).

#include <optional>
#include <string>

namespace pellucor::kit::PellucorLyrics {

struct Track {
    std::string title;
    std::optional<std::string> artist;
    std::optional<double> duration;

    Track() = default;
    Track(std::string_view title, std::optional<std::string_view> artist, std::optional<double> duration);

    // None when nothing changes or the title becomes empty.
    std::optional<Track> cleaned() const;
    friend bool operator==(const Track&, const Track&) = default;
};

}  // namespace pellucor::kit::PellucorLyrics
