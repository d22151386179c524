/*
 * Computes disk throughput by subtracting per-disk byte counters of two samples and dividing by
 * the time between them. The probe holds the last sample and its time, and each read replaces
 * both. The history and the scale are independent of it and work on the optional rates a caller
 * hands them.
 */
#include "kit/system/stats/disk_activity.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellucor::kit {
namespace {
constexpr double leastElapsed = 0.05;
}

std::optional<DiskActivityRates> DiskActivityRates::rates(const std::map<std::uint64_t, DiskActivityCounts>& earlier,
                                                          const std::map<std::uint64_t, DiskActivityCounts>& later,
                                                          double elapsed) {
    // Written as a negation so that a NaN is refused along with intervals too short to divide by.
    if (!(elapsed > leastElapsed)) return std::nullopt;
    std::uint64_t read = 0, written = 0;
    for (const auto& [id, counts] : later) {
        const auto before = earlier.find(id);
        if (before == earlier.end()) continue;
        // Unsigned subtraction would wrap to a huge rate, so a fall in either counter drops the
        // disk for this interval.
        if (counts.read < before->second.read || counts.written < before->second.written) continue;
        read += counts.read - before->second.read;
        written += counts.written - before->second.written;
    }
    return DiskActivityRates{static_cast<double>(read) / elapsed, static_cast<double>(written) / elapsed};
}

std::map<std::uint64_t, DiskActivityCounts> DiskActivityProbe::counts() const {
    std::map<std::uint64_t, DiskActivityCounts> out;
    for (const auto& device : kernel_.blockDevices().value_or(std::vector<KernelCounters::BlockDevice>{})) {
        out[device.id] = {device.readBytes, device.writtenBytes};
    }
    return out;
}

std::optional<DiskActivityRates> DiskActivityProbe::read(double now) {
    auto fresh = counts();
    // Sample and time are replaced before any check, so a refused interval still leaves a fresh
    // baseline for the next call.
    const auto old = std::exchange(previous_, std::move(fresh));
    const auto elapsed = now - std::exchange(previousTime_, now);
    // An empty old sample means a first call, a reset, or a sample that found no disks.
    if (old.empty() || !(elapsed < staleLimit)) return std::nullopt;
    return DiskActivityRates::rates(old, previous_, elapsed);
}

void DiskActivityProbe::reset() {
    previous_.clear();
    previousTime_ = 0;
}

DiskActivityHistory::DiskActivityHistory(std::int64_t capacity) : capacity_(std::max<std::int64_t>(capacity, 2)) {}

void DiskActivityHistory::append(std::optional<double> readRate, std::optional<double> writeRate) {
    read.push_back(readRate);
    write.push_back(writeRate);
    trim();
}

void DiskActivityHistory::appendGap(std::int64_t slots) {
    if (slots <= 0) return;
    // Such a gap would push out every older entry, so the lists become empty instead of filling
    // with blanks.
    if (slots >= capacity_) {
        read.clear();
        write.clear();
        return;
    }
    read.insert(read.end(), slots, std::nullopt);
    write.insert(write.end(), slots, std::nullopt);
    trim();
}

void DiskActivityHistory::trim() {
    for (auto* list : {&read, &write}) {
        // Signed, so a list below capacity gives a negative excess and stays whole.
        const auto excess = static_cast<std::int64_t>(list->size()) - capacity_;
        if (excess > 0) list->erase(list->begin(), list->begin() + excess);
    }
}

double DiskActivityScale::ceiling(const std::vector<std::vector<std::optional<double>>>& lists) {
    return rateScaleCeiling(lists, floor);
}

double rateScaleCeiling(const std::vector<std::vector<std::optional<double>>>& lists, double floor) {
    double top = floor;
    for (const auto& list : lists) {
        for (const auto& rate : list) {
            if (rate && std::isfinite(*rate)) top = std::max(top, *rate);
        }
    }
    return top;
}

}  // namespace pellucor::kit
