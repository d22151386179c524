#pragma once

// The Mac's CPU, SoC, GPU and battery temperatures and its fans in one call.
// The reader learns once which of the catalogue's sources answer on this Mac
// (looking again each minute for parts still missing), averages their
// believable values, holds the last good value for 10 s over a gap, checks
// fan figures and explains itself in a few diagnostic lines. It has no timer:
// the caller reads when it likes, from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/system/sensors/hid_temperature_sensors.h"
#include "kit/system/sensors/mac_chip.h"
#include "kit/system/sensors/smc_reader.h"

namespace pellucor::kit {

class MacSensorsBackend {
  public:
    virtual ~MacSensorsBackend() = default;
    virtual std::optional<double> smcValue(const std::string& key) = 0;
    virtual std::vector<HIDTemperatureSensors::Temperature> hidTemperatures(
        const std::vector<std::string>& prefixes) = 0;
    virtual void close() = 0;
};

// The controller and the HID sensors, each opened on first use (a failed
// open is not tried again until `close`). Only the reader calls it, under
// its lock.
class MacSensorsLiveBackend : public MacSensorsBackend {
  public:
    explicit MacSensorsLiveBackend(platform::IORegistry& registry = platform::IORegistry::shared())
        : registry_(registry) {}
    std::optional<double> smcValue(const std::string& key) override;
    std::vector<HIDTemperatureSensors::Temperature> hidTemperatures(const std::vector<std::string>& prefixes) override;
    void close() override;

  private:
    platform::IORegistry& registry_;
    std::unique_ptr<SMCReader> smc_;
    bool smcOpened_ = false;
    std::unique_ptr<HIDTemperatureSensors> hid_;
    bool hidOpened_ = false;
};

// Seconds on the caller's clock.
using MacSensorTime = double;

struct MacSensorHold {
    explicit MacSensorHold(double duration) : duration(duration) {}
    double duration;
    std::optional<std::pair<double, MacSensorTime>> last;
    // The fresh value, else the last good one while it is no older than the
    // hold (which is not extended by using it).
    std::optional<double> update(std::optional<double> fresh, MacSensorTime now);
};

struct MacFanReading {
    std::int64_t index = 0;
    double rpm = 0, minimum = 0;
    // Many drivers give only the speed: such a fan still shows, with no share.
    std::optional<double> maximum;
    bool operator==(const MacFanReading&) const = default;

    // The highest maximum a Mac's fan gives, and the margin a speed may pass
    // its own maximum by; past either the fan shows its speed alone. No fan
    // turns faster than the fastest speed.
    static constexpr double highestMaximum = 12000, speedMargin = 1.25, fastestSpeed = 100000;

    // None for figures no fan gives (a negative speed or minimum).
    static std::optional<MacFanReading> make(std::int64_t index, std::optional<double> rpm,
                                             std::optional<double> minimum, std::optional<double> maximum);
    // The speed's share of the maximum; none without one.
    std::optional<double> share() const;
    bool isStopped() const { return rpm < 1; }
};

struct MacSensorsReading {
    std::optional<double> cpu, soc, gpu, battery;
    std::vector<MacFanReading> fans;
    bool operator==(const MacSensorsReading&) const = default;

    std::optional<double>& operator[](MacSensorPart part);
    const std::optional<double>& operator[](MacSensorPart part) const;
    bool isAvailable() const { return cpu || soc; }
};

enum class MacTemperatureLevel { normal, warm, hot };
std::string_view rawValue(MacTemperatureLevel level);
std::optional<MacTemperatureLevel> macTemperatureLevel(std::string_view raw);

namespace MacTemperatureLevels {
std::pair<double, double> thresholds(MacSensorPart part);
MacTemperatureLevel of(double celsius, MacSensorPart part);
std::pair<double, double> gaugeRange(MacSensorPart part);
double gaugeFraction(double celsius, MacSensorPart part);
}  // namespace MacTemperatureLevels

namespace MacSensorMath {
std::optional<double> average(const std::vector<double>& values, MacSensorRange within);
}

class MacSensorsReader {
  public:
    static constexpr double lookAgainAfter = 60;
    static constexpr double holdFor = 10;

    // Without a backend, the live one.
    explicit MacSensorsReader(MacChip chip, std::unique_ptr<MacSensorsBackend> backend = nullptr);

    const MacChip& chip() const { return chip_; }
    MacSensorsReading read(MacSensorTime now);
    std::map<MacSensorPart, MacSensorSource> sources();
    void close();
    std::vector<std::string> describe(MacSensorTime now);

  private:
    void look(MacSensorTime now);
    std::vector<double> readValues(const MacSensorSource& source);
    MacSensorsReading readLocked(MacSensorTime now);
    bool isComplete() const;

    const MacChip chip_;
    std::unique_ptr<MacSensorsBackend> backend_;
    std::mutex lock_;
    std::map<MacSensorPart, MacSensorSource> chosen_;
    std::optional<std::int64_t> fanCount_;
    std::optional<MacSensorTime> lastLook_;
    std::map<MacSensorPart, MacSensorHold> holds_;
};

}  // namespace pellucor::kit
