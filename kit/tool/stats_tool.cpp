// `pellucor stats [--interval S]`: the statistics sampler's figures for this
// machine (CPU, memory, network, startup disk) and the disk activity probe's
// rates; with --watch, every sample.

#include <charconv>

#include "kit/system/stats/disk_activity.h"
#include "kit/system/stats/system_stats_probe.h"
#include "kit/system/stats/system_stats_sampler.h"
#include "kit/tool/stats_text.h"
#include "kit/tool/tool_command.h"
#include "kit/tool/tool_session.h"
#include "platform/calendar/calendar.h"
#include "platform/foundation/clock.h"

namespace pellucor::kit {

namespace {

using Json = nlohmann::json;

void print(ToolSession& session, const SystemStatsReading& reading, const std::optional<DiskActivityRates>& disk) {
    // A missing figure is written as null and its key kept, so a reader of the JSON finds the same
    // keys in every sample.
    Json json = {
        {"cpu", optionalJson(reading.cpu)},
        {"cpuUser", optionalJson(reading.cpuUser)},
        {"cpuSystem", optionalJson(reading.cpuSystem)},
        {"cores", reading.cores},
        {"memoryUsed", optionalJson(reading.memoryUsed)},
        {"memoryTotal", reading.memoryTotal},
        {"pressure", std::string(SystemStatsPressure(reading.pressure).rawValue())},
        {"swapUsed", reading.swapUsed},
        {"down", optionalJson(reading.down)},
        {"up", optionalJson(reading.up)},
        {"gpu", optionalJson(reading.gpu)},
        {"diskFree", optionalJson(reading.diskFree)},
        {"diskTotal", optionalJson(reading.diskTotal)},
        {"diskRead", disk ? Json(disk->read) : Json(nullptr)},
        {"diskWrite", disk ? Json(disk->write) : Json(nullptr)},
    };
    // A hybrid processor's cores by kind, from the registry's device tree.
    const auto [efficiency, performance] = SystemStatsProbe::coreCounts();
    json["efficiencyCores"] = efficiency;
    json["performanceCores"] = performance;
    session.print(json, StatsText::sample(reading, disk, platform::Calendar::current().locale()));
}

// An empty result means bad usage, not a missing option: without --interval the answer is 1
// second. Stray arguments are refused here too.
std::optional<double> interval(const ToolSession& session, const ToolCommand::Arguments& arguments) {
    const auto given = session.options.value("interval");
    if (!arguments.empty()) return std::nullopt;
    if (!given) return 1.0;
    double seconds = 0;
    const std::string& text = *given;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must reach the end of the text, so "2.5" passes and "2s" does not; an empty text
    // is an error from `from_chars` itself.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Written as a negated range because `from_chars` accepts "nan": every comparison with NaN is
    // false, so this form refuses it, where testing for too small or too large would let it
    // through.
    if (!(seconds >= SystemStatsSampler::leastInterval && seconds <= SystemStatsSampler::mostInterval))
        return std::nullopt;
    return seconds;
}

}  // namespace

int statsCommand(ToolSession& session, const ToolCommand::Arguments& arguments) {
    const auto seconds = interval(session, arguments);
    if (!seconds) return session.fail("usage: pellucor stats [--interval S] (S from 0.5 to 60)", exitUsage);
    const auto sampler = SystemStatsSampler::shared();
    DiskActivityProbe disk;
    const auto uptime = [] { return platform::Clock::current().uptime(); };
    // The result is dropped: a rate needs two readings, and this one marks where the first printed
    // rate starts.
    disk.read(uptime());

    // The figures worth waiting for. The GPU and the disk's space are not among them, so a machine
    // without those figures still gets its answer.
    const auto complete = [&] {
        const auto& reading = sampler->snapshot()->reading;
        return reading.cpu && reading.down && reading.memoryUsed;
    };
    sampler->demand("pellucor", SystemStatsSampler::Demand(SystemStatsParts::all, *seconds));
    // Allows two intervals and 5 seconds more: 7 seconds at the default interval, 125 at the
    // longest.
    if (!session.runUntil(complete, 2 * *seconds + 5))
        return session.fail("the kernel's statistics could not be read", exitFailure);
    print(session, sampler->snapshot()->reading, disk.read(uptime()));
    if (!session.options.watch) return 0;
    // Noted before subscribing, so a call for the sample already printed is passed over.
    auto taken = sampler->samplesTaken();
    // The callback holds `taken`, `complete` and `disk` by reference; declared after them, the
    // subscription is destroyed before them.
    auto subscription = sampler->snapshot().subscribe([&](const SystemStatsSampler::Snapshot& snapshot) {
        // One line set per sample that brought new figures.
        if (sampler->samplesTaken() == taken || !complete()) return;
        taken = sampler->samplesTaken();
        // The disk is read only when a sample is printed, so its rates run from one printed sample
        // to the next.
        print(session, snapshot.reading, disk.read(uptime()));
    });
    session.watch();
    sampler->release("pellucor");
    return 0;
}

}  // namespace pellucor::kit
