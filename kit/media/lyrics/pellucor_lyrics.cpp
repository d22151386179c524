/*
 * Turns time-tagged lyrics text into lines sorted by time and finds the line for a playback
 * position. Parser::parse goes through the text line by line, takes the leading bracketed tags
 * off, reads each with Parser::time or as an offset, and gives one result per time tag. lineIndex
 * uses a binary search, so it relies on the order that parse ends with.
 */
#include "kit/media/lyrics/pellucor_lyrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kit/dev/activity/dev_text.h"
#include "kit/media/lyrics/lyrics_text.h"

namespace pellucor::kit::PellucorLyrics {

namespace {

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
        result.push_back(text.substr(start, at - start));
    result.push_back(text.substr(start));
    return result;
}

// A whole piece as a finite decimal number; an optional leading minus.
std::optional<double> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end pointer shows whether the
    // whole piece was a number: "12x" is refused.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view droppingLeadingSpaces(std::string_view line) {
    for (;;) {
        if (line.starts_with(' ')) {
            line.remove_prefix(1);
        } else if (line.starts_with("\xef\xbb\xbf")) {
            // The byte order mark, three bytes in UTF-8, would otherwise hide the '[' behind it.
            line.remove_prefix(3);
        } else {
            return line;
        }
    }
}

}  // namespace

std::optional<double> Parser::time(std::string_view tag) {
    const auto parts = pieces(tag, ':');
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    if (!allDigits(parts[0])) return std::nullopt;
    const auto minutes = decimal(parts[0]);
    const auto seconds = decimal(parts[1]);
    if (!minutes || !seconds) return std::nullopt;
    // "01:02.50" gives 1 * 60 + 2.5 = 62.5; "01:02:50" comes to the same, its third part read as
    // the fraction 0.50.
    double value = *minutes * 60 + *seconds;
    if (parts.size() == 3) {
        const auto fraction = decimal("0." + std::string(parts[2]));
        if (!fraction || !allDigits(parts[2])) return std::nullopt;
        value += *fraction;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<Line> Parser::parse(std::string_view text) {
    std::vector<Line> result;
    double offset = 0;
    for (const auto& whole : lyrics_text::lines(text)) {
        std::string_view line = droppingLeadingSpaces(whole);
        if (line.empty()) continue;
        std::vector<double> times;
        while (line.starts_with('[')) {
            const auto close = line.find(']');
            // Without a closing bracket the rest counts as words.
            if (close == std::string_view::npos) break;
            const std::string_view tag = line.substr(1, close - 1);
            if (auto seconds = time(tag)) {
                times.push_back(*seconds);
            } else if (lowercased(tag.substr(0, std::min<std::size_t>(tag.size(), 7))) == "offset:") {
                if (auto milliseconds = decimal(lyrics_text::trimmedHorizontal(tag.substr(7))))
                    offset = *milliseconds / 1000;
            }
            line.remove_prefix(close + 1);
        }
        // Lines with no time, such as "[ar:Name]" or plain text, are dropped; a time with no words
        // is kept as a blank line.
        if (times.empty()) continue;
        const std::string words = lyrics_text::trimmedHorizontal(lyrics_text::removingWordTimeTags(line));
        // One line may carry several times: "[00:10][00:20]la" gives "la" at 10 and at 20. A
        // positive offset makes lines earlier, 500 turning 10 into 9.5, but not below 0.
        for (double seconds : times)
            result.push_back({std::max(0.0, seconds - offset), words});
    }
    // Most lyrics come in time order already.
    const auto earlier = [](const Line& a, const Line& b) { return a.time < b.time; };
    // The sort is stable, so lines with equal times keep the order of the text.
    if (!std::is_sorted(result.begin(), result.end(), earlier)) std::stable_sort(result.begin(), result.end(), earlier);
    return result;
}

std::optional<std::size_t> lineIndex(const std::vector<Line>& lines, double position) {
    const auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                        [](double value, const Line& line) { return value < line.time; });
    // For times 1, 3, 3 and 5, position 3 gives index 2, the later of the equal lines.
    if (after == lines.begin()) return std::nullopt;
    return static_cast<std::size_t>(after - lines.begin() - 1);
}

}  // namespace pellucor::kit::PellucorLyrics
