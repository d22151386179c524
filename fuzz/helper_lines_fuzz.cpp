// The media helper's output is another program's: any bytes, split into
// reads anywhere, must give the same lines as one read, and those lines
// must parse into sources whose numbers are finite and whose positions stay
// within the track; a player key that reaches a command line must never
// add a line or a field to it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/media/nowplaying/helper_lines.h"
#include "kit/media/nowplaying/line_reader.h"
#include "kit/media/nowplaying/media_command.h"
#include "platform/foundation/date.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

void check(const NowPlayingSource& source) {
    for (const auto* value : {&source.duration, &source.elapsed})
        if (*value && !std::isfinite(**value)) __builtin_trap();
    if (!std::isfinite(source.rate) || !std::isfinite(source.skipInterval)) __builtin_trap();
    const auto position = source.position(platform::Date(1e9));
    if (position && (*position < 0 || *position > *source.duration)) __builtin_trap();
    if (source.origin.kind == NowPlayingSource::Origin::Kind::player) {
        if (auto line = MediaCommandText::commandLine(source.origin.payload, 4)) {
            if (line->find_first_of(" \t\n\r", 4) != line->rfind(' ')) __builtin_trap();
        }
    }
    (void)source.backwardSymbol();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = std::min<std::size_t>(data[0], bytes.size());
    LineReader whole(4096), pieces(4096);
    const auto expected = whole.append(bytes);
    auto lines = pieces.append(bytes.substr(0, split));
    for (auto& line : pieces.append(bytes.substr(split)))
        lines.push_back(std::move(line));
    if (lines != expected) __builtin_trap();

    const auto batch = HelperLines::parse(lines, [](const std::string&) { return std::string("App"); });
    if (!batch.state) return 0;
    if (const auto* players = std::get_if<HelperLines::Players>(&*batch.state)) {
        for (const auto& player : players->players)
            check(player);
    } else if (const auto* system = std::get_if<NowPlayingSource>(&*batch.state)) {
        check(*system);
    }
    return 0;
}
