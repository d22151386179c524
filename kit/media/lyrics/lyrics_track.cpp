/*
 * Brings a track's title, artist and duration into one normal form. The constructor normalizes its
 * input; cleaned() cuts copies of title and artist down and passes them through that constructor
 * again, so the result is trimmed before it is compared with the original.
 */
#include "kit/media/lyrics/lyrics_track.h"

#include <cmath>

#include "kit/media/lyrics/lyrics_text.h"

namespace pellucor::kit::PellucorLyrics {

Track::Track(std::string_view title, std::optional<std::string_view> artist, std::optional<double> duration)
    : title(lyrics_text::trimmed(title)) {
    if (artist) {
        std::string trimmedArtist = lyrics_text::trimmed(*artist);
        if (!trimmedArtist.empty()) this->artist = std::move(trimmedArtist);
    }
    // An endless duration can be neither rounded nor sent.
    if (duration && *duration > 0 && std::isfinite(*duration)) this->duration = duration;
}

std::optional<Track> Track::cleaned() const {
    std::string t = title;
    std::optional<std::string> a = artist;
    if (!a) {
        // Without an artist, "Artist - Song" is split at its first dash.
        if (auto dash = t.find(" - "); dash != std::string::npos) {
            a = t.substr(0, dash);
            t = t.substr(dash + 3);
        }
    }
    // Brackets go before the dash cut, so with an artist given "Song (A - B)" becomes "Song" and
    // not "Song (A".
    t = lyrics_text::removing(t, "\\s*[\\(\\[][^\\)\\]]*[\\)\\]]");
    if (auto dash = t.find(" - "); dash != std::string::npos) t = t.substr(0, dash);
    t = lyrics_text::removing(t, "\\s+(feat\\.?|ft\\.?|featuring)\\s+.*$", true);
    if (a) {
        if (auto cut = a->find_first_of(",&"); cut != std::string::npos) *a = a->substr(0, cut);
        *a = lyrics_text::removing(*a, "\\s+(feat\\.?|ft\\.?|featuring|with|x)\\s+.*$", true);
    }
    Track result(t, a ? std::optional<std::string_view>(*a) : std::nullopt, duration);
    if (result.title.empty() || result == *this) return std::nullopt;
    return result;
}

}  // namespace pellucor::kit::PellucorLyrics
