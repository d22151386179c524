// One locked read-modify-write of a small shared document against one plain
// atomic replace of the same bytes.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>

#include "kit/shared/shared_document.h"
#include "platform/foundation/files.h"
#include "platform/foundation/virtual_main_loop.h"

namespace {

using namespace pellucor;

// The document's value type: conversion to and from JSON, plus equality. Anything but a JSON
// object is refused with nullopt, while an empty object gives empty counts.
struct Small {
    std::map<std::string, std::int64_t> counts;
    static std::optional<Small> fromJson(const kit::Json& json) {
        if (!json.is_object()) return std::nullopt;
        Small small;
        for (const auto& [key, value] : json.items())
            small.counts[key] = value.get<std::int64_t>();
        return small;
    }
    kit::Json toJson() const { return kit::Json(counts); }
    friend bool operator==(const Small&, const Small&) = default;
};

// Points the process-wide shared documents at a temporary folder for as long as it lives. It must
// exist before a document is created or the folder is asked for, and outlive that document.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/pellucor-bench-XXXXXX";
        path = ::mkdtemp(pattern);
        kit::SharedDocuments::setBaseOverride(path);
        kit::SharedDocuments::setNotificationCenter(
            std::make_shared<platform::DistributedNotificationCenter>(path + "/bus"));
    }
    ~Folder() {
        // The notification center goes first, since its bus lies inside the folder removed next.
        kit::SharedDocuments::setNotificationCenter(nullptr);
        std::filesystem::remove_all(path);
    }
    std::string path;
};

Small smallValue() {
    Small value;
    for (int i = 0; i < 8; ++i)
        value.counts["writer" + std::to_string(i)] = i * 1000;
    return value;
}

void BM_LockedUpdate(benchmark::State& state) {
    platform::VirtualMainLoop loop;
    Folder folder;
    auto document = kit::SharedDocument<Small>::create("bench", smallValue());
    for (auto _ : state) {
        // The count changes in each pass, so there is a new value to write each time.
        document->update([](Small& value) { ++value.counts["writer0"]; });
        // Runs what the update left on the main loop, so that it is counted here and does not pile
        // up over the passes.
        loop.drain();
    }
}
BENCHMARK(BM_LockedUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlainAtomicReplace(benchmark::State& state) {
    Folder folder;
    // Encoded once before the loop, so the timing covers the file replacement without JSON work.
    const auto bytes = *kit::encodeEnvelope(1, smallValue().toJson());
    const std::string path = kit::SharedDocuments::folder() + "/bench.json";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::writeFileAtomically(path, bytes, 0600));
}
BENCHMARK(BM_PlainAtomicReplace)->Unit(benchmark::kMicrosecond);

}  // namespace
