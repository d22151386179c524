// Listing a photo folder and showing one photo, for folders a phone or a
// hostile sender fills: 500 HEIC photos, and headers of a few hundred bytes
// that claim pictures of gigabytes beside one real photo, and of every
// format listed. `peakMB` is the
// process's peak resident size after the case (run one case at a time to
// read it for that case).
//
//     build/bench/photos_bench --benchmark_filter=BM_ListHeicFolder

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/media/images/tests/hand_made_pictures.h"
#include "kit/media/photos/photo_folder.h"
#include "platform/foundation/tests/temporary_folder.h"

using namespace pellucor;
using namespace pellucor::kit;

namespace {

void countPeak(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024;
}

void listRepeatedly(benchmark::State& state, const std::string& folder) {
    std::size_t listed = 0;
    for (auto _ : state)
        listed = PhotoFolder::photos(folder).size();
    state.counters["listed"] = double(listed);
    countPeak(state);
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string heicFixture() {
    std::ifstream file(
        std::filesystem::path(__FILE__).parent_path().parent_path() / "kit/media/images/tests/fixtures/halves.heic",
        std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void BM_ListHeicFolder(benchmark::State& state) {
    platform::testing::TemporaryFolder folder;
    const std::string heic = heicFixture();
    for (int i = 0; i < 500; ++i)
        write(folder / ("IMG_" + std::to_string(1000 + i) + ".HEIC"), heic);
    listRepeatedly(state, folder.path());
}
BENCHMARK(BM_ListHeicFolder)->Unit(benchmark::kMillisecond);

// 30 lossless WebP headers of 16382 × 16382 and 500 progressive JPEG
// headers of 23000 × 23000 before one real photo.
void BM_ListTinyHugeHeaders(benchmark::State& state) {
    platform::testing::TemporaryFolder folder;
    for (int i = 0; i < 30; ++i)
        write(folder / ("a" + std::to_string(i) + ".webp"), testing::flatLosslessWebp(16382, 16382));
    for (int i = 0; i < 500; ++i)
        write(folder / ("b" + std::to_string(i) + ".jpg"), testing::flatJpeg(23000, 23000, 0xC2));
    write(folder / "photo.jpg", testing::flatJpeg(640, 480, 0xC2));
    listRepeatedly(state, folder.path());
}
BENCHMARK(BM_ListTinyHugeHeaders)->Unit(benchmark::kMillisecond);

// A thumbnail asked of a 214-byte progressive header of 16000 × 16000.
void BM_ShowTinyProgressiveHeader(benchmark::State& state) {
    platform::testing::TemporaryFolder folder;
    write(folder / "p.jpg", testing::flatJpeg(16000, 16000, 0xC2));
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoFolder::thumbnail(folder / "p.jpg", 512));
    countPeak(state);
}
BENCHMARK(BM_ShowTinyProgressiveHeader)->Unit(benchmark::kMillisecond);

// An interlaced PNG's header of 4096 × 4096 (its decoder keeps every row
// until the last pass), with no picture after it.
void BM_ShowTinyInterlacedPngHeader(benchmark::State& state) {
    platform::testing::TemporaryFolder folder;
    write(folder / "i.png", testing::pngHeader(4096, 4096, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(PhotoFolder::thumbnail(folder / "i.png", 512));
    countPeak(state);
}
BENCHMARK(BM_ShowTinyInterlacedPngHeader)->Unit(benchmark::kMillisecond);

// For each format a folder lists, a header of under 1 KB claiming the
// largest picture its fields can: listed, then shown (by index into
// `largestHeaders`; run one at a time to read its `peakMB`).
void BM_ListAndShowLargestHeader(benchmark::State& state) {
    const auto [extension, bytes] = testing::largestHeaders().at(std::size_t(state.range(0)));
    state.SetLabel(extension);
    platform::testing::TemporaryFolder folder;
    const std::string path = folder / ("claims." + extension);
    write(path, bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PhotoFolder::canShow(path));
        benchmark::DoNotOptimize(PhotoFolder::thumbnail(path, 512));
    }
    countPeak(state);
}
BENCHMARK(BM_ListAndShowLargestHeader)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
