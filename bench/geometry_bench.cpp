/*
 * Times intersecting two rectangles and insetting the result by 8; the second lies wholly inside
 * the first.
 */
#include "platform/geometry/geometry.h"

#include <benchmark/benchmark.h>

using pellucor::Rect;

static void BM_IntersectionAndInset(benchmark::State& state) {
    Rect a(0, 0, 1440, 900), b(100, 50, 800, 600);
    for (auto _ : state) {
        Rect r = a.intersection(b).insetBy(8, 8);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_IntersectionAndInset);
