#pragma once

// The kit's lyrics: a timed line, what is known of one track's lyrics, and
// the parser of time-tagged lyrics text ("[01:02.50]words"), which gives
// the lines sorted by time, and the lookup of the line for a playback
// position. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellucor::kit::PellucorLyrics {

struct Line {
    double time = 0;
    std::string text;
    bool isBlank() const { return text.empty(); }
    friend bool operator==(const Line&, const Line&) = default;
};

struct Content {
    struct Synced {
        std::vector<Line> lines;
        friend bool operator==(const Synced&, const Synced&) = default;
    };
    struct Plain {
        std::string text;
        friend bool operator==(const Plain&, const Plain&) = default;
    };
    struct Instrumental {
        friend bool operator==(const Instrumental&, const Instrumental&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    std::variant<Synced, Plain, Instrumental, None> value = None{};

    static Content synced(std::vector<Line> lines) { return {Synced{std::move(lines)}}; }
    static Content plain(std::string text) { return {Plain{std::move(text)}}; }
    static Content instrumental() { return {Instrumental{}}; }
    static Content none() { return {None{}}; }

    bool isSynced() const { return std::holds_alternative<Synced>(value); }
    std::vector<Line> lines() const { return isSynced() ? std::get<Synced>(value).lines : std::vector<Line>{}; }
    friend bool operator==(const Content&, const Content&) = default;
};

struct Parser {
    Parser() = delete;
    // Never fails: text without time tags gives no lines.
    static std::vector<Line> parse(std::string_view text);
    // The seconds of a tag's text ("01:02.50"); none for any other tag.
    // Numbers are decimal digits only: no "nan", "inf", hex or exponent.
    static std::optional<double> time(std::string_view tag);
};

// The last line whose time is at most `position`; none before the first.
std::optional<std::size_t> lineIndex(const std::vector<Line>& lines, double position);

}  // namespace pellucor::kit::PellucorLyrics
