// Lyrics text comes from a public web service: any bytes must parse into
// lines sorted by time, every time finite and not negative (a NaN would
// break the sort and the line lookup), every text well-formed UTF-8, and
// the lookup must agree with the sorted lines. The word time tag scanner
// must remove exactly what the expression it stands for matches.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/media/lyrics/lyrics_text.h"
#include "kit/media/lyrics/pellucor_lyrics.h"
#include "platform/foundation/utf8.h"

using namespace pellucor::kit::PellucorLyrics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = Parser::parse(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!std::isfinite(lines[i].time) || lines[i].time < 0) __builtin_trap();
        if (i > 0 && lines[i].time < lines[i - 1].time) __builtin_trap();
        if (!pellucor::platform::isWellFormedUtf8(lines[i].text)) __builtin_trap();
    }
    if (auto tag = Parser::time(text); tag && !std::isfinite(*tag)) __builtin_trap();
    for (const auto& line : lines) {
        const auto index = lineIndex(lines, line.time);
        if (!index || lines[*index].time != line.time) __builtin_trap();
        if (*index + 1 < lines.size() && lines[*index + 1].time <= line.time) __builtin_trap();
    }
    if (!lines.empty() && lineIndex(lines, std::nextafter(lines.front().time, -1.0))) __builtin_trap();
    // The expression works on text it has repaired; compare where there is nothing to repair.
    if (size <= 4096 && pellucor::platform::isWellFormedUtf8(text) &&
        pellucor::kit::lyrics_text::removingWordTimeTags(text) !=
            pellucor::kit::lyrics_text::removing(text, "<\\d+:\\d+(?:[.:]\\d+)?>"))
        __builtin_trap();
    return 0;
}
