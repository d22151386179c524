#pragma once

// The Mac's own battery and power at one moment, read from the power
// sources, and everything the views make of it: a tone, an icon, a title,
// the short and long time texts and a one-line summary. Plain value; the
// reading is cheap and runs where it is asked for (the main thread).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop/power_sources.h"

namespace pellucor::kit {

struct MacBatteryStatus {
    // The colour class a view gives the battery.
    enum class Tone { lowPower, low, power, battery };

    static constexpr std::int64_t lowPercent = 20;
    static const MacBatteryStatus unknown;

    bool hasBattery = false;
    // 0 to 100 when made; a later assignment is not clamped.
    std::int64_t percent = 0;
    bool isCharging = false;
    bool isPluggedIn = false;
    bool isFullyCharged = false;
    std::optional<std::int64_t> minutesToFull;
    std::optional<std::int64_t> minutesToEmpty;
    // The system is still working out the time that applies.
    bool isEstimating = false;
    bool isLowPowerMode = false;
    std::optional<std::int64_t> adapterWatts;

    MacBatteryStatus(bool hasBattery, std::int64_t percent, bool isCharging, bool isPluggedIn, bool isFullyCharged,
                     std::optional<std::int64_t> minutesToFull, std::optional<std::int64_t> minutesToEmpty,
                     bool isEstimating, bool isLowPowerMode, std::optional<std::int64_t> adapterWatts);

    // The process's power sources and Low Power Mode now.
    static MacBatteryStatus current();
    static MacBatteryStatus current(const platform::PowerSources& sources, bool lowPowerMode);
    static bool isInternalBattery(const platform::PropertyDictionary& description);

    Tone tone() const;
    // On external power, charge held below full.
    bool isChargingPaused() const;
    std::optional<std::int64_t> minutesLeft() const;
    // A system symbol's name.
    std::string symbol() const;
    std::string statusTitle() const;
    // `locale` none: the user's.
    std::string timeLeftText(const std::optional<std::string>& locale = std::nullopt) const;
    std::optional<std::string> timeLeftDetail(const std::optional<std::string>& locale = std::nullopt) const;
    std::string accessibilityLabel() const;

    bool operator==(const MacBatteryStatus&) const = default;
};

}  // namespace pellucor::kit
