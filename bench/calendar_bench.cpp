// Calendar reading's costs on outside files: a link followed by a run of
// closing brackets, a week of a rule repeating every minute with a long
// description, read from its text and converted as the agenda takes it, and
// one long content line parsed.
//
//     build/bench/calendar_bench

#include <benchmark/benchmark.h>

#include <string>

#include "kit/calendar/calendar_store_reader.h"
#include "platform/calendar/ics_calendar.h"
#include "platform/calendar/link_detector.h"

using namespace pellucor;

namespace {

void BM_LinkDetectorTrailingBrackets(benchmark::State& state) {
    const std::string text = "https://zoom.us/j/1" + std::string(static_cast<size_t>(state.range(0)), ')');
    const platform::LinkDetector detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.matches(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LinkDetectorTrailingBrackets)->Arg(40000)->Arg(320000)->Unit(benchmark::kMillisecond);

// A week of minutes (10,080 occurrences) of one event whose description is
// `range(0)` bytes.
void BM_MinutelyEventWithLongDescription(benchmark::State& state) {
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:m\r\nSUMMARY:Every minute\r\n"
        "DTSTART:20260401T000000Z\r\nRRULE:FREQ=MINUTELY\r\nLOCATION:Room 4\r\nDESCRIPTION:";
    for (int64_t i = 0; i < state.range(0); i += 70)
        text += std::string(70, 'x') + "\r\n ";
    text += "https://zoom.us/j/1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto calendar = platform::IcsCalendar::parse(text, "bench");
    const platform::Date from = *platform::Date::fromISO8601("2026-04-01T00:00:00Z");
    for (auto _ : state) {
        auto occurrences = calendar->occurrences({from, from + 7 * 86400.0}, {"UTC", {}});
        benchmark::DoNotOptimize(kit::CalendarStoreReader::agendaEvents(occurrences.events));
    }
}
BENCHMARK(BM_MinutelyEventWithLongDescription)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond);

// One event whose description is one content line of `range(0)`
// characters, folded at 75 columns as mailers fold an attachment, parsed.
void BM_ParseOneLongLine(benchmark::State& state) {
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:l\r\nDTSTART:20260401T000000Z\r\nDESCRIPTION:";
    for (int64_t i = 0; i < state.range(0); i += 74)
        text += std::string(74, 'x') + "\r\n ";
    text += "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::IcsCalendar::read(text, "bench"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOneLongLine)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
