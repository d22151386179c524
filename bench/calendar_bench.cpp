// Calendar reading's costs on outside files: a link followed by a run of
// closing brackets, a week of a rule repeating every minute with a long
// description, read from its text and converted as the agenda takes it, one
// long content line parsed, rare rules read, a file of 8 MiB of single
// events and files of rules that spend a read's steps read whole, and
// folders of many files loaded and read.
//
//     build/bench/calendar_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/calendar/calendar_store_reader.h"
#include "platform/calendar/calendar_store.h"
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

// 100 rules of 29 February on a Monday (once in 28 years) before a daily
// one, read for eight days.
void BM_RareRulesBeforeADailyOne(benchmark::State& state) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < 100; ++i)
        text += "BEGIN:VEVENT\r\nUID:leap" + std::to_string(i) +
                "\r\nDTSTART:20240101T090000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO\r\nEND:VEVENT\r\n";
    text +=
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART:20260101T083000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const auto calendar = platform::IcsCalendar::parse(text, "bench");
    const platform::Date from = *platform::Date::fromISO8601("2026-04-10T00:00:00Z");
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar->occurrences({from, from + 8 * 86400.0}, {"UTC", {}}));
}
BENCHMARK(BM_RareRulesBeforeADailyOne)->Unit(benchmark::kMillisecond);

// 113,326 hourly events of one line each from 2015 to December 2027 (8 MiB),
// parsed and read whole for November 2027 on the reading thread's own clock.
void BM_ReadHourlyEventsFile(benchmark::State& state) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const time_t start = 1420070400;  // 2015-01-01T00:00:00Z
    for (time_t i = 0; i < 113'326; ++i) {
        const time_t moment = start + 3600 * i;
        tm fields{};
        gmtime_r(&moment, &fields);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &fields);
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTART:" + stamp + "\r\nSUMMARY:E\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    const platform::Date from = *platform::Date::fromISO8601("2027-11-01T00:00:00Z");
    const platform::Date to = *platform::Date::fromISO8601("2027-12-01T00:00:00Z");
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        const auto parsed = platform::IcsCalendar::read(text, "bench");
        const auto occurrences = parsed.calendar->occurrences({from, to}, {"UTC", {}});
        if (parsed.problem || occurrences.events.size() != 720 || occurrences.leftOut.any())
            state.SkipWithError("the file was not read whole");
    }
}
BENCHMARK(BM_ReadHourlyEventsFile)->Unit(benchmark::kMillisecond);

// A folder of as many files as a read takes, all links to one file, made in
// a temporary folder on the first run.
struct CalendarFolder {
    explicit CalendarFolder(const std::string& text) {
        char pattern[] = "/tmp/pellucor-calendar-folder-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::ofstream(folder / "c000.ics") << text;
        for (size_t i = 1; i < platform::CalendarStore::maxFiles; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "c%03zu.ics", i);
            std::filesystem::create_hard_link(folder / "c000.ics", folder / name);
        }
    }
    ~CalendarFolder() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

std::string calendarOf(const std::string& rule, size_t events, size_t maxBytes) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (size_t i = 0; i < events; ++i) {
        const std::string event = "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nSUMMARY:e" + std::to_string(i) +
                                  "\r\nDTSTART:20200101T000000Z\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
        if (text.size() + event.size() + 15 > maxBytes) break;
        text += event;
    }
    return text + "END:VCALENDAR\r\n";
}

// 256 files of 40 yearly rules of every month, weekday and hour (9 KB
// each), or 256 links to one 8 MiB file of rules of every second: loaded
// and read for eight days.
void BM_LoadAndReadFolder(benchmark::State& state) {
    static const CalendarFolder yearly(calendarOf(
        "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,"
        "13,14,15,16,17,18,19,20,21,22,23",
        40, platform::IcsLimits::maxBytes));
    static const CalendarFolder secondly(calendarOf("FREQ=SECONDLY", 1'000'000, platform::IcsLimits::maxBytes));
    const CalendarFolder& folder = state.range(0) == 0 ? yearly : secondly;
    const platform::Date from = *platform::Date::fromISO8601("2026-04-10T00:00:00Z");
    for (auto _ : state) {
        platform::CalendarStore store;
        store.loadFolder(folder.folder.string());
        benchmark::DoNotOptimize(store.read(from, from + 8 * 86400.0));
    }
}
BENCHMARK(BM_LoadAndReadFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 8 MiB of rules that spend all of a read's steps, each libical step
// passing many of the rule's periods: rare days of every other day, every
// second of minute 0, and every tenth second. Parsed and read for eight days.
void BM_ReadRulesThatSpendTheSteps(benchmark::State& state) {
    static const char* const rules[] = {"FREQ=DAILY;INTERVAL=2;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO",
                                        "FREQ=SECONDLY;BYMINUTE=0", "FREQ=SECONDLY;BYSECOND=0,10,20,30,40,50"};
    const std::string text = calendarOf(rules[state.range(0)], 1'000'000, platform::IcsLimits::maxBytes);
    const platform::Date from = *platform::Date::fromISO8601("2026-04-10T00:00:00Z");
    for (auto _ : state) {
        const auto calendar = platform::IcsCalendar::parse(text, "bench");
        benchmark::DoNotOptimize(calendar->occurrences({from, from + 8 * 86400.0}, {"UTC", {}}));
    }
}
BENCHMARK(BM_ReadRulesThatSpendTheSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
