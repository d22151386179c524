/*
 * Reads display sizes such as 1920x1080 and builds display configurations from them. Reading has
 * two strengths: the looksLike functions accept digits of any script along with signs, points and
 * spaces, to tell whether a word was meant as a number or size, while parse takes plain ASCII
 * digits within limits. Both cut the word with the same helper, so they agree on where the width
 * ends. A word can therefore look like a size and still be refused by parse with a reason.
 */
#include "app/program/script/display_size.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pellucor {

namespace {

// Empty text is refused, so "x1080" fails for its missing width. The unsigned char matters because
// isdigit is undefined for negative values, which bytes of UTF-8 text may be.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Between the sides: an x in either case, or the multiplication sign that
// sizes print with.
constexpr std::string_view times = "\u00D7";

struct Sides {
    std::string_view width, height;
};

// The two views point into the caller's text and are valid only as long as it is.
std::optional<Sides> sides(std::string_view word) {
    const std::size_t x = word.find_first_of("xX"), sign = word.find(times);
    if (x == std::string_view::npos && sign == std::string_view::npos) return std::nullopt;
    // The separator that comes first wins: "1x2×3" splits into "1" and "2×3".
    if (sign == std::string_view::npos || (x != std::string_view::npos && x < sign))
        return Sides{word.substr(0, x), word.substr(x + 1)};
    return Sides{word.substr(0, sign), word.substr(sign + times.size())};
}

// Digits of any script, and what else a number may be written with; with
// `sizes`, what goes between two as well.
struct NumberShape {
    bool digit = false, onlyNumber = true;
};

// With `sizes`, separators count as number marks, so the "2x3" left over from "1x2x3" still
// passes. The word then counts as a size, and parse gets to refuse it.
NumberShape numberShape(std::string_view text, bool sizes) {
    const std::u32string_view marks = sizes ? U"+-.,eExX\u00D7" : U"+-.,eE";
    NumberShape shape;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c;
        // Moves `at` past a whole character and yields a negative value for malformed UTF-8, which
        // then counts as something other than a number.
        U8_NEXT(s, at, length, c);
        if (c >= 0 && u_isdigit(c))
            shape.digit = true;
        else if (c < 0 || !(u_isUWhiteSpace(c) || marks.find(char32_t(c)) != std::u32string_view::npos))
            shape.onlyNumber = false;
    }
    return shape;
}

}  // namespace

bool DisplaySize::looksLikeSize(std::string_view word) {
    const auto both = sides(word);
    if (!both) return false;
    const NumberShape width = numberShape(both->width, true), height = numberShape(both->height, true);
    // Both tests are needed: "-x-" holds nothing but number marks yet has no digit, and "Max1" has
    // letters before its x.
    return width.digit && height.digit && width.onlyNumber && height.onlyNumber;
}

bool DisplaySize::looksLikeNumber(std::string_view word) {
    const NumberShape shape = numberShape(word, false);
    return shape.digit && shape.onlyNumber;
}

platform::Result<Size, std::string> DisplaySize::parse(std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    const auto both = sides(text);
    if (!both || !allDigits(both->width) || !allDigits(both->height))
        return platform::fail(quoted + " is not a display size: WxH in points, as 1920x1080");
    double lengths[2] = {0, 0};
    const std::string_view parts[2] = {both->width, both->height};
    for (int i = 0; i < 2; ++i) {
        unsigned long value = 0;
        const auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value);
        // Too many digits reads as too large.
        lengths[i] = error == std::errc() && end == parts[i].data() + parts[i].size() ? double(value) : largest + 1;
    }
    // A side that overflowed was set to 16385, so it fails here. A side of exactly 16384 passes.
    // This test comes first, so "20000x10" is reported as too large rather than too small.
    if (std::max(lengths[0], lengths[1]) > largest)
        return platform::fail(quoted + " is not a size a display has: each side up to 16384 points");
    if (lengths[0] < smallest.width || lengths[1] < smallest.height)
        return platform::fail(quoted + " is smaller than 800x600 points, the least the windows need");
    return Size(lengths[0], lengths[1]);
}

platform::DisplayConfig DisplaySize::display(platform::DisplayID id, std::string name, Point origin, Size size,
                                             bool builtIn) {
    const double menuBar = builtIn ? builtInMenuBar : connectedMenuBar;
    const Rect frame(origin.x, origin.y, size.width, size.height);
    // The origin is the bottom-left corner, so taking the menu bar off the height alone clears the
    // top. A connected 1920 by 1080 display keeps 1055 points, a built-in 1512 by 982 one keeps
    // 944.
    const Rect visible(origin.x, origin.y, size.width, size.height - menuBar);
    return platform::DisplayConfig(id, std::move(name), frame, visible, builtIn);
}

}  // namespace pellucor
