// The lyrics parser over a text of a million time-tagged lines, half of
// them with word-level time tags, as a long or hostile answer could hold.
//
//     build/bench/lyrics_parser_bench

#include <benchmark/benchmark.h>

#include <string>

#include "kit/media/lyrics/pellucor_lyrics.h"

using namespace pellucor::kit::PellucorLyrics;

namespace {

std::string millionLines() {
    std::string text;
    text.reserve(40u << 20);
    for (int i = 0; i < 1'000'000; ++i) {
        const int minutes = i / 6000 % 100, hundredths = i % 6000;
        char tag[32];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", minutes, hundredths / 100, hundredths % 100);
        text += tag;
        text += i % 2 ? "<00:01.00>Hel<00:01.50>lo <00:02.00>there\n" : "A line of words\n";
    }
    return text;
}

void parseMillionLines(benchmark::State& state) {
    const std::string text = millionLines();
    std::size_t lines = 0;
    for (auto _ : state) {
        auto parsed = Parser::parse(text);
        lines = parsed.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(parseMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
