#include "app/program/script/display_size.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pellucor {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::size_t sizeSeparator(std::string_view word) { return word.find_first_of("xX"); }

}  // namespace

bool DisplaySize::looksLikeSize(std::string_view word) {
    const std::size_t x = sizeSeparator(word);
    return x != std::string_view::npos && allDigits(word.substr(0, x)) && allDigits(word.substr(x + 1));
}

platform::Result<Size, std::string> DisplaySize::parse(std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (!looksLikeSize(text)) return platform::fail(quoted + " is not a display size: WxH in points, as 1920x1080");
    const std::size_t x = sizeSeparator(text);
    double sides[2] = {0, 0};
    const std::string_view parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        unsigned long value = 0;
        const auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value);
        // Too many digits reads as too large.
        sides[i] = error == std::errc() && end == parts[i].data() + parts[i].size() ? double(value) : largest + 1;
    }
    if (std::max(sides[0], sides[1]) > largest)
        return platform::fail(quoted + " is not a size a display has: each side up to 16384 points");
    if (sides[0] < smallest.width || sides[1] < smallest.height)
        return platform::fail(quoted + " is smaller than 800x600 points, the least the windows need");
    return Size(sides[0], sides[1]);
}

platform::DisplayConfig DisplaySize::display(platform::DisplayID id, std::string name, Point origin, Size size,
                                             bool builtIn) {
    const double menuBar = builtIn ? builtInMenuBar : connectedMenuBar;
    const Rect frame(origin.x, origin.y, size.width, size.height);
    const Rect visible(origin.x, origin.y, size.width, size.height - menuBar);
    return platform::DisplayConfig(id, std::move(name), frame, visible, builtIn);
}

}  // namespace pellucor
