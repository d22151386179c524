// What a preferences domain of realistic size costs to read and to change.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/property_value.h"

using namespace pellucor::platform;

namespace {

// About what the window manager keeps: a score of settings and a few JSON blobs.
PropertyDictionary typicalDomain() {
    PropertyDictionary values;
    for (int i = 0; i < 20; ++i)
        values["mosaq.setting" + std::to_string(i)] = i % 2 == 0;
    values["mosaq.gap"] = 8.0;
    values["mosaq.ignoredApps"] = PropertyArray{"com.example.one", "com.example.two"};
    values["mosaq.layouts"] = Data(4096, '{');
    values["mosaq.shortcuts"] = Data(1024, '[');
    return values;
}

void BM_DecodeDomain(benchmark::State& state) {
    auto bytes = *encodePropertyList(typicalDomain());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePropertyList(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeDomain);

void BM_EncodeDomain(benchmark::State& state) {
    auto values = typicalDomain();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePropertyList(values));
}
BENCHMARK(BM_EncodeDomain);

// A folder of the domain at its typical size, removed afterwards.
class BenchFolder {
  public:
    BenchFolder() {
        char pattern[] = "/tmp/pellucor-bench-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void fillTypicalDomain(PreferencesStorage& storage) {
    for (const auto& [key, value] : typicalDomain())
        storage.setAppValue(key, value, "app.ostermere.mosaq");
    storage.flush();
}

// What the caller pays for one change, as a slider moving would: the value
// goes to memory and the write to the writer queue.
void BM_SetValueOnTheCaller(benchmark::State& state) {
    BenchFolder folder;
    PreferencesStorage storage(folder.path());
    fillTypicalDomain(storage);
    int i = 0;
    for (auto _ : state)
        storage.setAppValue("mosaq.gap", static_cast<double>(i++ % 24), "app.ostermere.mosaq");
    storage.flush();  // after the timed loop: not counted
}
BENCHMARK(BM_SetValueOnTheCaller)->Unit(benchmark::kMicrosecond);

// One change all the way to the disk: lock, re-read, merge, atomic write
// with fsync.
void BM_SetValueAndFlush(benchmark::State& state) {
    BenchFolder folder;
    PreferencesStorage storage(folder.path());
    fillTypicalDomain(storage);
    int i = 0;
    for (auto _ : state) {
        storage.setAppValue("mosaq.gap", static_cast<double>(i++ % 24), "app.ostermere.mosaq");
        storage.flush();
    }
}
BENCHMARK(BM_SetValueAndFlush)->Unit(benchmark::kMicrosecond);

void BM_ReadCachedValue(benchmark::State& state) {
    BenchFolder folder;
    PreferencesStorage storage(folder.path());
    storage.setAppValue("mosaq.gap", 8.0, "app.ostermere.mosaq");
    for (auto _ : state)
        benchmark::DoNotOptimize(storage.copyAppValue("mosaq.gap", "app.ostermere.mosaq"));
}
BENCHMARK(BM_ReadCachedValue);

}  // namespace
