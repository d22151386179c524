/*
 * Turns one statistics reading, the disk's rates and a locale into a few lines of text, keeping no
 * state and measuring nothing itself. The two helpers hold the case of a missing figure, which
 * becomes a dash, so `sample` can join the pieces in order without testing each one. The GPU line
 * and the startup disk's part are left out altogether when their figures are missing.
 */
#include "kit/tool/stats_text.h"

#include <cstdio>

#include "kit/system/health/mac_health.h"
#include "kit/system/network/network_connection.h"
#include "platform/foundation/byte_count_formatter.h"

namespace pellucor::kit::StatsText {

namespace {

using Bytes = platform::ByteCountFormatter;

// Takes a fraction, not a percentage: 0.256 prints as "25.6%".
std::string statsPercent(std::optional<double> fraction) {
    if (!fraction) return "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", *fraction * 100);
    return text;
}

std::string statsRate(std::optional<double> bytesPerSecond, const std::string& locale) {
    return bytesPerSecond ? NetworkSpeedText::string(*bytesPerSecond, locale) : "—";
}

}  // namespace

std::string sample(const SystemStatsReading& reading, const std::optional<DiskActivityRates>& disk,
                   const std::string& locale) {
    std::string text = "cpu: " + statsPercent(reading.cpu) + " (user " + statsPercent(reading.cpuUser) + ", system " +
                       statsPercent(reading.cpuSystem) + ", " + std::to_string(reading.cores.size()) + " cores)\n";
    text += "memory: " +
            (reading.memoryUsed ? Bytes::string(static_cast<std::int64_t>(*reading.memoryUsed), Bytes::Style::memory)
                                : std::string("—")) +
            " of " + Bytes::string(static_cast<std::int64_t>(reading.memoryTotal), Bytes::Style::memory) + " used (" +
            statsPercent(reading.memory()) + "), pressure " + std::string(reading.pressure.rawValue()) + ", swap " +
            (reading.swapUsed == 0 ? std::string("none") : MacHealthText::bytes(reading.swapUsed, locale)) + "\n";
    text += "network: down " + statsRate(reading.down, locale) + ", up " + statsRate(reading.up, locale) + "\n";
    if (reading.gpu) text += "gpu: " + statsPercent(reading.gpu) + "\n";
    // One optional holds both rates, so read and write are missing together. It is opened into an
    // optional for each so that `statsRate` can write the dash.
    text += "disk: read " + statsRate(disk ? std::optional(disk->read) : std::nullopt, locale) + ", write " +
            statsRate(disk ? std::optional(disk->write) : std::nullopt, locale);
    // Free space means little without the total, so both must be known.
    if (reading.diskFree && reading.diskTotal)
        text += ", startup disk " + Bytes::string(*reading.diskFree) + " free of " + Bytes::string(*reading.diskTotal);
    return text + "\n";
}

}  // namespace pellucor::kit::StatsText
