// Screen time's costs: a week's summary from a usage database of 500,000
// rows (400,000 of application use over four weeks, the rest other
// streams) read cold and from the cache, and the record read alone. The
// database is made in a temporary folder on the first run.
//
//     build/bench/screen_time_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <random>
#include <string>

#include "kit/system/screentime/mac_screen_time.h"
#include "kit/system/screentime/tests/knowledge_fixture.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

struct UsageDatabase {
    UsageDatabase() {
        char pattern[] = "/tmp/pellucor-screen-time-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder / "knowledgeC.db";
        testing::KnowledgeFixture fixture(path.string());
        // One transaction around all 500,000 rows, so SQLite does not commit to disk after each
        // insert.
        fixture.exec("BEGIN");
        // The fixed seed gives the same applications, lengths and gaps in each run; only the
        // anchor, the current time, moves.
        std::mt19937 random(36);
        const double now = platform::Date::now().timeIntervalSinceReferenceDate();
        double at = now - 28 * 86400;
        for (int row = 0; row < 400000; ++row) {
            // Lengths run from 2 to 11 seconds and steps from 3 to 9, so a use of 11 seconds
            // followed by a step of 3 overlaps the next one. 400,000 steps of 6 seconds on average
            // make 2,400,000 seconds, about 27.8 days, which ends close to now.
            const double length = 2 + static_cast<double>(random() % 10);
            fixture.add("com.vendor.app" + std::to_string(random() % 50), at, at + length);
            // Six seconds apart on the average: four weeks, some overlapping.
            at += 3 + static_cast<double>(random() % 7);
        }
        // Rows of another stream in the same table range, one each 20 seconds going back from now,
        // about 23 days in all. A query for application use has to pass over them.
        for (int row = 0; row < 100000; ++row)
            fixture.add(testing::KnowledgeFixture::Value("backlit"), testing::KnowledgeFixture::Value(now - row * 20.0),
                        testing::KnowledgeFixture::Value(now - row * 20.0 + 5), "/display/isBacklit");
        fixture.exec("COMMIT");
    }
    ~UsageDatabase() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::filesystem::path path;
};

// Built on first use, before the timed loop in weekCold and weekCached, and shared by the
// benchmarks after that.
UsageDatabase& database() {
    static UsageDatabase made;
    return made;
}

// Turns the callback into a blocking call. The promise is captured by reference, which holds
// because the function does not return before the answer is set. The store must answer inline or
// from another thread: a callback queued for this thread would never run while it waits.
std::optional<std::vector<MacScreenTimeDay>> week(MacScreenTimeStore& store) {
    std::promise<std::optional<std::vector<MacScreenTimeDay>>> answer;
    store.recentDays(7, [&](std::optional<std::vector<MacScreenTimeDay>> days) { answer.set_value(std::move(days)); });
    return answer.get_future().get();
}

void weekCold(benchmark::State& state) {
    MacScreenTimeStore store(database().path.string(), platform::Clock::real());
    std::size_t records = 0;
    for (auto _ : state) {
        // Without this, passes after the first would be answered from the cache.
        store.invalidateCache();
        const auto days = week(store);
        if (!days) state.SkipWithError("the database did not read");
        records = days ? days->size() : 0;
    }
    state.counters["days"] = static_cast<double>(records);
}
BENCHMARK(weekCold)->Unit(benchmark::kMillisecond)->Iterations(10);

void weekCached(benchmark::State& state) {
    MacScreenTimeStore store(database().path.string(), platform::Clock::real());
    // Fills the cache before timing, so the loop measures cached answers alone.
    week(store);
    for (auto _ : state)
        benchmark::DoNotOptimize(week(store));
}
BENCHMARK(weekCached)->Unit(benchmark::kMicrosecond);

void weekRecords(benchmark::State& state) {
    const platform::Date now = platform::Date::now();
    std::size_t count = 0;
    for (auto _ : state) {
        // Goes straight to the database without a store, so no cache needs clearing. The time is
        // taken once, before the loop, so each pass asks for the same seven days.
        const auto records = MacScreenTime::readRecords(database().path.string(), now - 7 * 86400.0, now, now);
        count = records ? records->size() : 0;
    }
    state.counters["records"] = static_cast<double>(count);
}
BENCHMARK(weekRecords)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
