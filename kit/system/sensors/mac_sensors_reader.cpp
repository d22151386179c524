/*
 * Reads a Mac's temperatures and fans through a backend, settling for each part on the first
 * catalogue source that gives a believable value. A read looks for sources the first time, and
 * again at intervals while a part lacks one, then averages the chosen sources, bridges short gaps
 * with a per-part hold and collects the fans. The chosen sources, holds, fan count and time of the
 * last look are shared state guarded by one lock. Closing clears them all, so the next read starts
 * afresh. The live backend opens its SMC and HID readers on first use.
 */
#include "kit/system/sensors/mac_sensors_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellucor::kit {
namespace {

constexpr std::int64_t mostFans = 10;

std::string fixed(double value) {
    char text[64];
    // snprintf stays within the buffer; a number longer than 63 characters is cut short.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string fixedOrNone(std::optional<double> value) { return value ? fixed(*value) : "none"; }

template <typename Item, typename Each>
std::string joined(const std::vector<Item>& items, const char* separator, Each each) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += each(item);
    }
    return out;
}

}  // namespace

std::optional<double> MacSensorsLiveBackend::smcValue(const std::string& key) {
    // The flag is set before the attempt, so a failed open is not repeated on every key; only
    // close allows another try.
    if (!smcOpened_) {
        smcOpened_ = true;
        smc_ = SMCReader::open(registry_);
    }
    return smc_ ? smc_->value(key) : std::nullopt;
}

std::vector<HIDTemperatureSensors::Temperature> MacSensorsLiveBackend::hidTemperatures(
    const std::vector<std::string>& prefixes) {
    if (!hidOpened_) {
        hidOpened_ = true;
        hid_ = HIDTemperatureSensors::open();
    }
    return hid_ ? hid_->temperatures(prefixes) : std::vector<HIDTemperatureSensors::Temperature>{};
}

void MacSensorsLiveBackend::close() {
    if (smc_) smc_->close();
    smc_.reset();
    hid_.reset();
    // Clearing the flags lets the next request open both readers again.
    smcOpened_ = hidOpened_ = false;
}

// Only a fresh value renews the time stamp, so the hold is measured from the last real reading.
// With a duration of 10 seconds, a value stamped at 100 is still returned at 110 and forgotten at
// 111.
std::optional<double> MacSensorHold::update(std::optional<double> fresh, MacSensorTime now) {
    if (fresh) {
        last = std::pair{*fresh, now};
        return fresh;
    }
    if (!last) return std::nullopt;
    if (now - last->second <= duration) return last->first;
    last.reset();
    return std::nullopt;
}

std::optional<MacFanReading> MacFanReading::make(std::int64_t index, std::optional<double> rpm,
                                                 std::optional<double> minimum, std::optional<double> maximum) {
    if (!rpm || !std::isfinite(*rpm) || *rpm < 0 || *rpm > fastestSpeed) return std::nullopt;
    // A missing minimum counts as 0, but one that is present and negative or not finite rejects
    // the whole fan.
    const double least = minimum.value_or(0);
    if (!std::isfinite(least) || least < 0) return std::nullopt;
    // A speed or maximum outside a Mac's range (a server's fan, a blower)
    // shows as the speed alone.
    const bool macRange = maximum && std::isfinite(*maximum) && *maximum >= 500 && *maximum <= highestMaximum &&
                          *maximum > least && *rpm <= speedMargin * *maximum;
    // A minimum not below its maximum is no range at all: neither end holds.
    const bool emptyRange = maximum && !(*maximum > least);
    // For an accepted speed, minimum 100 and maximum 400 keep the minimum and drop the maximum,
    // which is below 500. Minimum 2000 and maximum 2000 lose both. A NaN maximum also counts as an
    // empty range, because the negated comparison is true for it.
    return MacFanReading{index, *rpm, emptyRange ? 0 : least, macRange ? maximum : std::nullopt};
}

std::optional<double> MacFanReading::share() const {
    if (!maximum) return std::nullopt;
    // make lets the speed exceed the maximum by a margin, hence the cap at 1. At 2400 rpm with a
    // maximum of 6000 the share is 0.4.
    const double share = rpm / *maximum;
    return share > 0 ? std::min(share, 1.0) : 0;
}

std::optional<double>& MacSensorsReading::operator[](MacSensorPart part) {
    switch (part) {
        case MacSensorPart::soc:
            return soc;
        case MacSensorPart::gpu:
            return gpu;
        case MacSensorPart::battery:
            return battery;
        case MacSensorPart::cpu:
            // Leaves the switch for the return below, so a value outside the enum also lands on
            // cpu.
            break;
    }
    return cpu;
}

const std::optional<double>& MacSensorsReading::operator[](MacSensorPart part) const {
    // The other overload only picks a member and writes nothing, so it can be reused here; the
    // result goes back as const.
    return const_cast<MacSensorsReading&>(*this)[part];
}

std::string_view rawValue(MacTemperatureLevel level) {
    return level == MacTemperatureLevel::hot ? "hot" : level == MacTemperatureLevel::warm ? "warm" : "normal";
}

std::optional<MacTemperatureLevel> macTemperatureLevel(std::string_view raw) {
    for (const auto level : {MacTemperatureLevel::normal, MacTemperatureLevel::warm, MacTemperatureLevel::hot})
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

std::pair<double, double> MacTemperatureLevels::thresholds(MacSensorPart part) {
    return part == MacSensorPart::battery ? std::pair{40.0, 45.0} : std::pair{90.0, 100.0};
}

MacTemperatureLevel MacTemperatureLevels::of(double celsius, MacSensorPart part) {
    const auto [warm, hot] = thresholds(part);
    // Hot is tested first because a hot value also passes the warm threshold. Thresholds are
    // inclusive: a battery at 40 is warm and at 45 hot. NaN fails both tests and comes out as
    // normal.
    if (celsius >= hot) return MacTemperatureLevel::hot;
    if (celsius >= warm) return MacTemperatureLevel::warm;
    return MacTemperatureLevel::normal;
}

std::pair<double, double> MacTemperatureLevels::gaugeRange(MacSensorPart part) {
    return part == MacSensorPart::battery ? std::pair{10.0, 50.0} : std::pair{20.0, 105.0};
}

double MacTemperatureLevels::gaugeFraction(double celsius, MacSensorPart part) {
    const auto [low, high] = gaugeRange(part);
    const double fraction = (celsius - low) / (high - low);
    // Clamps to 0 through 1, with NaN giving 0. A CPU at 62.5 gives (62.5 - 20) / 85 = 0.5.
    return fraction > 0 ? std::min(fraction, 1.0) : 0;
}

// Values out of range are left out, not clamped: 50, 60 and 0 within 10 to 125 average to 55. When
// nothing remains the result is empty, which lets the hold tell a gap from a real value.
std::optional<double> MacSensorMath::average(const std::vector<double>& values, MacSensorRange within) {
    double sum = 0;
    std::size_t count = 0;
    for (const double value : values) {
        if (!std::isfinite(value) || !within.contains(value)) continue;
        sum += value;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

// A null backend selects the live one; a given one belongs to the reader from here on.
MacSensorsReader::MacSensorsReader(MacChip chip, std::unique_ptr<MacSensorsBackend> backend)
    : chip_(chip), backend_(backend ? std::move(backend) : std::make_unique<MacSensorsLiveBackend>()) {}

// The result need not line up with source.names: silent SMC keys are skipped, and one HID prefix
// can match several sensors. Values are not range-checked here.
std::vector<double> MacSensorsReader::readValues(const MacSensorSource& source) {
    std::vector<double> out;
    if (source.kind == MacSensorSource::Kind::hid) {
        for (const auto& temperature : backend_->hidTemperatures(source.names))
            out.push_back(temperature.celsius);
        return out;
    }
    for (const auto& key : source.names)
        if (const auto value = backend_->smcValue(key)) out.push_back(*value);
    return out;
}

// The SoC counts as settled once the cores have a source, since it only stands in for them. A part
// that never gets a source keeps this false, so the search repeats at each interval.
bool MacSensorsReader::isComplete() const {
    return std::ranges::all_of(allMacSensorParts, [&](MacSensorPart part) {
        return chosen_.contains(part) || (part == MacSensorPart::soc && chosen_.contains(MacSensorPart::cpu));
    });
}

void MacSensorsReader::look(MacSensorTime now) {
    lastLook_ = now;
    for (const auto part : allMacSensorParts) {
        // A source once chosen stays until close, even if it later falls silent; a repeated look
        // only fills gaps.
        if (chosen_.contains(part)) continue;
        // Relies on cpu coming before soc in allMacSensorParts, so the cores have had their chance
        // by now.
        if (part == MacSensorPart::soc && chosen_.contains(MacSensorPart::cpu)) continue;
        const auto range = saneRange(part);
        for (const auto& candidate : MacSensorCatalog::sources(part, chip_)) {
            MacSensorSource source = candidate;
            std::vector<double> values;
            if (candidate.kind == MacSensorSource::Kind::hid) {
                if (backend_->hidTemperatures(candidate.names).empty()) continue;
                values = readValues(candidate);
            } else {
                // Only the keys that answer are kept, so later reads do not ask for keys this
                // machine lacks.
                std::vector<std::string> answering;
                for (const auto& key : candidate.names)
                    if (backend_->smcValue(key)) answering.push_back(key);
                if (answering.empty()) continue;
                source = MacSensorSource::smc(std::move(answering));
                values = readValues(source);
            }
            // One believable value is enough to choose the source. Its other keys stay and are
            // filtered at each average: 0, 48 and 51 for the cores pass here and read as 49.5.
            if (std::ranges::any_of(values,
                                    [&](double value) { return std::isfinite(value) && range.contains(value); })) {
                chosen_[part] = std::move(source);
                break;
            }
        }
    }
    // The count is settled at the first look, even as 0, and not asked again until close. The
    // bounds are checked before the cast because converting a double that does not fit is
    // undefined.
    if (!fanCount_) {
        const auto count = backend_->smcValue(MacSensorCatalog::fanCountKey);
        std::int64_t fans = 0;
        // Truncated toward zero; what no 64-bit integer holds counts as none.
        if (count && std::isfinite(*count) && *count > -9.2e18 && *count < 9.2e18)
            fans = static_cast<std::int64_t>(*count);
        // A count above the limit gives no fans at all instead of the first ten.
        fanCount_ = fans >= 1 && fans <= mostFans ? fans : 0;
    }
}

// The caller has to hold lock_.
MacSensorsReading MacSensorsReader::readLocked(MacSensorTime now) {
    if (!lastLook_ || (!isComplete() && now - *lastLook_ >= lookAgainAfter)) look(now);
    MacSensorsReading reading;
    for (const auto part : allMacSensorParts) {
        std::optional<double> fresh;
        if (const auto found = chosen_.find(part); found != chosen_.end())
            fresh = MacSensorMath::average(readValues(found->second), saneRange(part));
        // try_emplace leaves an existing hold alone, so its last value survives from one read to
        // the next.
        auto hold = holds_.try_emplace(part, holdFor).first;
        // A held value counts as a reading, so during a short gap in the cores' sensors the SoC
        // still stays out of the result.
        reading[part] = hold->second.update(fresh, now);
    }
    for (std::int64_t index = 0; index < fanCount_.value_or(0); ++index) {
        const auto keys = MacSensorCatalog::fanKeys(index);
        const auto rpm = backend_->smcValue(keys.speed);
        const auto minimum = backend_->smcValue(keys.minimum);
        const auto maximum = backend_->smcValue(keys.maximum);
        // A rejected fan is left out but the others keep their index, so fan.index can differ from
        // the position in the list.
        if (const auto fan = MacFanReading::make(index, rpm, minimum, maximum)) reading.fans.push_back(*fan);
    }
    // The SoC stands in for the cores only when they read nothing.
    if (reading.cpu) reading.soc.reset();
    return reading;
}

MacSensorsReading MacSensorsReader::read(MacSensorTime now) {
    std::lock_guard lock(lock_);
    return readLocked(now);
}

// Returns a copy, so the caller can use it without the lock.
std::map<MacSensorPart, MacSensorSource> MacSensorsReader::sources() {
    std::lock_guard lock(lock_);
    return chosen_;
}

void MacSensorsReader::close() {
    std::lock_guard lock(lock_);
    backend_->close();
    chosen_.clear();
    holds_.clear();
    fanCount_.reset();
    // Without this the next read would not look at once but wait for lookAgainAfter with no
    // sources chosen.
    lastLook_.reset();
}

std::vector<std::string> MacSensorsReader::describe(MacSensorTime now) {
    // read takes lock_ itself, so it has to finish before the lock is taken here.
    const auto reading = read(now);
    std::lock_guard lock(lock_);
    std::vector<std::string> lines{"chip " + chip_.description()};
    for (const auto part : allMacSensorParts) {
        auto line = std::string(rawValue(part)) + " " + fixedOrNone(reading[part]);
        const auto found = chosen_.find(part);
        if (found != chosen_.end() && found->second.kind == MacSensorSource::Kind::hid) {
            // These values are asked for anew and not filtered by range, so they can differ from
            // those behind the average at the start of the line.
            line += " from HID " + joined(backend_->hidTemperatures(found->second.names), ", ",
                                          [](const auto& entry) { return entry.name + "=" + fixed(entry.celsius); });
        } else if (found != chosen_.end()) {
            line += " from sensor keys " + joined(found->second.names, " ", [&](const std::string& key) {
                        return key + "=" + fixedOrNone(backend_->smcValue(key));
                    });
        } else if (part == MacSensorPart::soc && chosen_.contains(MacSensorPart::cpu)) {
            line += " (not needed: the cores are known)";
        } else {
            line += " (no source on this computer)";
        }
        lines.push_back(std::move(line));
    }
    // Shows the accepted count beside the raw one: a raw count of 12 gives "fans 0 (FNum 12.00)".
    lines.push_back("fans " + std::to_string(fanCount_.value_or(0)) + " (FNum " +
                    fixedOrNone(backend_->smcValue(MacSensorCatalog::fanCountKey)) + ")");
    for (const auto& fan : reading.fans) {
        lines.push_back("fan " + std::to_string(fan.index) + " " + fixed(fan.rpm) + " rpm, min " + fixed(fan.minimum) +
                        ", max " + fixedOrNone(fan.maximum) + ", share " + fixedOrNone(fan.share()));
    }
    return lines;
}

}  // namespace pellucor::kit
