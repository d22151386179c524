/*
 * Builds one status value from a snapshot of the power sources and words it for display. current()
 * starts from unknown, picks the first internal battery and lets readBattery() fill in the fields;
 * without a battery it settles only whether the Mac is plugged in. The tone, symbol and text
 * methods derive their answers from those fields and read nothing from the system, so a status
 * made by hand, such as a demo, is shown the same way. Their tests run in order, and an earlier
 * case hides the later ones.
 */
#include "kit/system/batteries/mac_battery_status.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/duration_formatter.h"

#include "kit/system/batteries/description_values.h"

namespace pellucor::kit {

namespace {

using platform::PropertyDictionary;
using platform::PropertyValue;

std::int64_t clampedPercent(std::int64_t percent) { return std::clamp<std::int64_t>(percent, 0, 100); }

// Bounded in double before it becomes an integer again, so no capacity the
// system reports can overflow the conversion.
std::int64_t percentOf(std::int64_t current, std::int64_t maximum) {
    // A maximum of 0 or less gives 0 and avoids the division. Otherwise the result is rounded to
    // the nearest whole: 4570 of 5000 is 91.4 and gives 91, and 199 of 200 is 99.5 and gives 100.
    if (maximum <= 0) return 0;
    double percent = static_cast<double>(current) * 100.0 / static_cast<double>(maximum);
    return static_cast<std::int64_t>(std::round(std::clamp(percent, 0.0, 100.0)));
}

// Both 0 and negative minutes count as unknown; readBattery() tells them apart, as only negative
// ones mark the time as being estimated.
std::optional<std::int64_t> knownMinutes(std::int64_t minutes) {
    return minutes > 0 ? std::optional(minutes) : std::nullopt;
}

// Expects a status copied from unknown, since the fully charged flag, the minutes and the watts
// are set only on the paths where they apply.
void readBattery(MacBatteryStatus& status, const PropertyDictionary& description,
                 const std::optional<std::string>& providingType, const platform::PowerSources& sources) {
    // A missing maximum counts as 100, so the current capacity is then read as a percent.
    status.percent = percentOf(integerAt(description, "Current Capacity").value_or(0),
                               integerAt(description, "Max Capacity").value_or(100));
    // The battery's own state wins. The providing type stands in only when that is missing, and if
    // both are missing the Mac counts as unplugged.
    if (auto* state = textAt(description, "Power Source State"))
        status.isPluggedIn = *state == platform::kPowerSourceACPower;
    else
        status.isPluggedIn = providingType == platform::kPowerSourceACPower;
    status.isCharging = booleanAt(description, "Is Charging").value_or(false);
    auto charged = booleanAt(description, "Is Charged");
    if (status.isPluggedIn) {
        // A reported full charge wins even below 100 percent; an absent or false flag leaves the
        // decision to the cases below.
        if (charged == true) {
            status.isFullyCharged = true;
        } else if (status.isCharging && status.percent < 100) {
            // A missing time counts as -1 and so as being estimated, while 0 gives neither minutes
            // nor an estimate.
            auto minutes = integerAt(description, "Time to Full Charge").value_or(-1);
            status.minutesToFull = knownMinutes(minutes);
            status.isEstimating = minutes < 0;
        } else if (status.isCharging) {
            status.isFullyCharged = true;
        } else {
            // Plugged in without charging is full only at 100. At 80 the flag stays false, which
            // isChargingPaused() reports as a pause.
            status.isFullyCharged = status.percent == 100;
        }
        if (auto details = sources.externalPowerAdapterDetails(); details && details->asDictionary()) {
            auto watts = integerAt(*details->asDictionary(), "Watts");
            if (watts && *watts > 0) status.adapterWatts = watts;
        }
    } else {
        auto minutes = integerAt(description, "Time to Empty").value_or(-1);
        status.minutesToEmpty = knownMinutes(minutes);
        status.isEstimating = minutes < 0;
    }
    status.hasBattery = true;
}

}  // namespace

const MacBatteryStatus MacBatteryStatus::unknown(false, 0, false, false, false, std::nullopt, std::nullopt, false,
                                                 false, std::nullopt);

// Only the percent is bounded here; minutes and watts are kept as given.
MacBatteryStatus::MacBatteryStatus(bool hasBattery, std::int64_t percent, bool isCharging, bool isPluggedIn,
                                   bool isFullyCharged, std::optional<std::int64_t> minutesToFull,
                                   std::optional<std::int64_t> minutesToEmpty, bool isEstimating, bool isLowPowerMode,
                                   std::optional<std::int64_t> adapterWatts)
    : hasBattery(hasBattery),
      percent(clampedPercent(percent)),
      isCharging(isCharging),
      isPluggedIn(isPluggedIn),
      isFullyCharged(isFullyCharged),
      minutesToFull(minutesToFull),
      minutesToEmpty(minutesToEmpty),
      isEstimating(isEstimating),
      isLowPowerMode(isLowPowerMode),
      adapterWatts(adapterWatts) {}

MacBatteryStatus MacBatteryStatus::current() {
    return current(*platform::PowerSources::shared(), platform::LowPowerMode::isEnabled());
}

MacBatteryStatus MacBatteryStatus::current(const platform::PowerSources& sources, bool lowPowerMode) {
    MacBatteryStatus status = unknown;
    // Set before the first return, so that each outcome carries it.
    status.isLowPowerMode = lowPowerMode;
    auto snapshot = sources.copyInfo();
    // Without a snapshot the Mac is taken to be on its adapter, with no battery.
    if (!snapshot) {
        status.isPluggedIn = true;
        return status;
    }
    for (const auto& description : snapshot->descriptions) {
        if (!description || !description->asDictionary()) continue;
        if (!isInternalBattery(*description->asDictionary())) continue;
        readBattery(status, *description->asDictionary(), snapshot->providingType, sources);
        return status;
    }
    // A missing providing type counts as plugged in here, unlike in readBattery(), because no
    // battery was found that could supply the power.
    status.isPluggedIn = !snapshot->providingType || *snapshot->providingType == platform::kPowerSourceACPower;
    return status;
}

// A battery that does not say whether it is present counts as present.
bool MacBatteryStatus::isInternalBattery(const platform::PropertyDictionary& description) {
    auto* type = textAt(description, "Type");
    if (!type || *type != "InternalBattery") return false;
    return booleanAt(description, "Is Present").value_or(true);
}

// Low Power Mode comes first and so hides a low charge; a plugged-in Mac never gets the low tone.
MacBatteryStatus::Tone MacBatteryStatus::tone() const {
    if (isLowPowerMode) return Tone::lowPower;
    if (hasBattery && percent <= lowPercent && !isPluggedIn) return Tone::low;
    if (isPluggedIn) return Tone::power;
    return Tone::battery;
}

bool MacBatteryStatus::isChargingPaused() const { return hasBattery && isPluggedIn && !isCharging && !isFullyCharged; }

// None also when charging is paused or done, as no time applies then.
std::optional<std::int64_t> MacBatteryStatus::minutesLeft() const {
    if (!hasBattery) return std::nullopt;
    if (!isPluggedIn) return minutesToEmpty;
    if (isCharging && !isFullyCharged) return minutesToFull;
    return std::nullopt;
}

std::string MacBatteryStatus::symbol() const {
    if (!hasBattery) return "powerplug.fill";
    if (isCharging) return "battery.100percent.bolt";
    if (isPluggedIn) return "powerplug.fill";
    // The lowest charge that shows each level, fullest first.
    static constexpr std::pair<std::int64_t, const char*> levels[] = {
        {88, "battery.100percent"}, {63, "battery.75percent"}, {38, "battery.50percent"}, {13, "battery.25percent"}};
    // Each bound lies about halfway between two levels: 63 shows the 75 percent symbol, 62 shows
    // the 50, and 12 meets no bound and shows the empty one.
    for (auto [lowest, name] : levels)
        if (percent >= lowest) return name;
    return "battery.0percent";
}

// The plugged-in titles come before Low Power Mode, so that title appears only on battery power,
// where it hides "Low battery".
std::string MacBatteryStatus::statusTitle() const {
    if (!hasBattery) return "Power adapter";
    if (isCharging && !isFullyCharged) return "Charging";
    if (isPluggedIn && isFullyCharged) return "Charged";
    if (isPluggedIn) return "Not charging";
    if (isLowPowerMode) return "Low Power Mode";
    if (percent <= lowPercent) return "Low battery";
    return "On battery";
}

std::string MacBatteryStatus::timeLeftText(const std::optional<std::string>& locale) const {
    if (!hasBattery) return "";
    std::optional<std::int64_t> minutes;
    if (isPluggedIn) {
        if (isFullyCharged) return "Charged";
        if (!isCharging) return "Not charging";
        minutes = minutesToFull;
    } else {
        minutes = minutesToEmpty;
    }
    // Also reached when the time was reported as 0, since that is kept as unknown.
    if (!minutes) return "Calculating…";
    // The formatter gets seconds, so 125 minutes become 7500. A status made by hand may hold
    // negative minutes, which count as 0.
    auto duration =
        platform::DurationFormatter::clock(static_cast<double>(std::max<std::int64_t>(*minutes, 0)) * 60, locale);
    return isCharging ? "Full in " + duration : duration + " left";
}

std::optional<std::string> MacBatteryStatus::timeLeftDetail(const std::optional<std::string>& locale) const {
    if (!hasBattery) return std::nullopt;
    if (isPluggedIn && isFullyCharged) return std::nullopt;
    // Covers paused charging, for example "Holding at 80%".
    if (isPluggedIn && !isCharging) return "Holding at " + std::to_string(percent) + "%";
    auto minutes = isPluggedIn ? minutesToFull : minutesToEmpty;
    if (!minutes) return isCharging ? "Working out time to full…" : "Working out time left…";
    auto duration = platform::DurationFormatter::abbreviated(static_cast<double>(*minutes) * 60, locale);
    return isCharging ? "Full in " + duration : duration + " left";
}

std::string MacBatteryStatus::accessibilityLabel() const {
    if (!hasBattery) return "On power adapter";
    return "Battery " + std::to_string(percent) + "%, " + statusTitle();
}

}  // namespace pellucor::kit
