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

// One written-through change: lock, re-read, merge, atomic write with fsync.
void BM_SetValueWritesThrough(benchmark::State& state) {
    char pattern[] = "/tmp/pellucor-bench-XXXXXX";
    std::string folder = ::mkdtemp(pattern);
    {
        PreferencesStorage storage(folder);
        for (const auto& [key, value] : typicalDomain())
            storage.setAppValue(key, value, "app.ostermere.mosaq");
        int i = 0;
        for (auto _ : state)
            storage.setAppValue("mosaq.gap", static_cast<double>(i++ % 24), "app.ostermere.mosaq");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SetValueWritesThrough)->Unit(benchmark::kMicrosecond);

void BM_ReadCachedValue(benchmark::State& state) {
    char pattern[] = "/tmp/pellucor-bench-XXXXXX";
    std::string folder = ::mkdtemp(pattern);
    {
        PreferencesStorage storage(folder);
        storage.setAppValue("mosaq.gap", 8.0, "app.ostermere.mosaq");
        for (auto _ : state)
            benchmark::DoNotOptimize(storage.copyAppValue("mosaq.gap", "app.ostermere.mosaq"));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadCachedValue);

}  // namespace
