// A whole year of the Sun's and the Moon's days for one place. Aim: the
// year of both under 5 ms (3.8 ms now on the loaded build machine, 5.2 ms
// before each next local day was taken without the calendar's arithmetic
// and the Moon's fit took its positions with fewer library calls; 24 ms
// when every ten-minute sample of the Moon was evaluated in full).

#include <benchmark/benchmark.h>

#include "kit/almanac/lunar_calculator.h"
#include "kit/almanac/solar_calculator.h"

namespace {

using pellucor::platform::Date;

const Date firstDay = Date::fromUnixTime(1735732800);  // 2025-01-01 12:00 UTC

void BM_YearOfSolarAndLunarDays(benchmark::State& state) {
    for (auto _ : state) {
        for (int day = 0; day < 365; ++day) {
            const Date noon = firstDay + day * 86400.0;
            benchmark::DoNotOptimize(pellucor::SolarCalculator::day(noon, "Europe/London", 51.507, -0.128));
            benchmark::DoNotOptimize(pellucor::LunarCalculator::day(noon, "Europe/London", 51.507, -0.128));
        }
    }
}
BENCHMARK(BM_YearOfSolarAndLunarDays)->Unit(benchmark::kMillisecond);

void BM_YearOfSolarDays(benchmark::State& state) {
    for (auto _ : state)
        for (int day = 0; day < 365; ++day)
            benchmark::DoNotOptimize(
                pellucor::SolarCalculator::day(firstDay + day * 86400.0, "Europe/London", 51.507, -0.128));
}
BENCHMARK(BM_YearOfSolarDays)->Unit(benchmark::kMillisecond);

}  // namespace
