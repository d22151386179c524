/*
 * Describes the machine's power supplies by reading a power-supply folder afresh on each call.
 * Each supply is given a role from its type and scope; `copyInfo` then describes the internal
 * batteries, `copyAccessories` the devices' own, and `externalPowerAdapterDetails` an online
 * adapter. Several present batteries are merged into one description. Changes are found by
 * polling: a text of selected files is compared with the one from the last tick. The process-wide
 * source and the Low Power Mode flag sit at the end, with a mutex and an atomic to guard them.
 */
#include "platform/desktop/sysfs_power_sources.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/desktop/sysfs_battery_charge.h"
#include "platform/desktop/sysfs_value.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

// GCC 12 takes the moves of descriptions into optionals for reads of
// uninitialised storage inside std::variant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace pellucor::platform {

namespace {

namespace fs = std::filesystem;

// Times beyond this are a driver's guess gone wrong, not an estimate.
constexpr double kLongestMinutes = 100 * 60;

// One supply's folder. Nothing is cached, so each call reads the file again and two reads may
// differ.
struct Supply {
    fs::path folder;

    std::optional<std::string> text(const char* name) const { return SysfsValue::text(folder / name); }

    std::optional<double> number(const char* name) const {
        auto value = SysfsValue::integer(folder / name);
        if (!value) return std::nullopt;
        return static_cast<double>(*value);
    }

    // A missing file equals no expected value, so the answer is then false.
    bool is(const char* name, const char* expected) const { return text(name) == std::optional<std::string>(expected); }
};

enum class Role { internalBattery, accessory, adapter };

std::optional<Role> roleOf(const Supply& supply) {
    auto type = supply.text("type");
    if (!type) return std::nullopt;
    // A battery counts as the machine's own unless its scope says "Device"; a missing scope
    // therefore means internal.
    if (*type == "Battery") return supply.is("scope", "Device") ? Role::accessory : Role::internalBattery;
    // The prefix test also takes the longer USB types, such as "USB_PD".
    if (*type == "Mains" || type->starts_with("USB") || *type == "Wireless") return Role::adapter;
    return std::nullopt;
}

// A folder that cannot be opened gives an empty list; callers that must tell the two apart check
// the folder first.
std::vector<Supply> supplies(const std::string& root) {
    std::vector<Supply> found;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // Has its own error code, so that one unreadable entry does not end the walk. The check
        // follows links, which is what the kernel's class folder is made of.
        std::error_code kindError;
        if (it->is_directory(kindError)) found.push_back({it->path()});
    }
    // Directory order is the file system's; the kernel's names sort stably.
    std::sort(found.begin(), found.end(), [](const Supply& a, const Supply& b) { return a.folder < b.folder; });
    return found;
}

bool isOnline(const Supply& supply) { return supply.is("online", "1"); }

// Turns a missing, infinite, negative or overlong time into -1. The limit is 6000 minutes, and
// fractions are cut off: 89.9 becomes 89.
std::int64_t boundedMinutes(std::optional<double> minutes) {
    if (!minutes || !std::isfinite(*minutes) || *minutes < 0 || *minutes > kLongestMinutes) return -1;
    return static_cast<std::int64_t>(*minutes);
}

// Minutes until the stored amount reaches `target` (empty or full) at the
// present rate: the kernel's own estimate first (0 is its "not known"), then
// energy over power or charge over current. -1 while it cannot be told.
std::int64_t minutesOf(const Supply& supply, bool toFull) {
    // The kernel gives seconds: 5400 becomes 90 minutes. A nonzero value settles the answer even
    // when it is out of bounds and becomes -1.
    if (auto seconds = supply.number(toFull ? "time_to_full_now" : "time_to_empty_now"); seconds && *seconds != 0)
        return boundedMinutes(*seconds / 60);
    // Units cancel within each row, so no conversion is needed. With 30 Wh of 50 Wh stored and a
    // rate of 10 W, the answer is 180 minutes to empty or 120 to full.
    for (auto [now, full, rate] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                   std::tuple{"charge_now", "charge_full", "current_now"}}) {
        auto current = supply.number(now);
        auto maximum = supply.number(full);
        auto flow = supply.number(rate);
        if (!current || !flow || *flow == 0) continue;
        // The full value matters for charging alone; time to empty can be told without it.
        if (toFull && !maximum) continue;
        double amount = toFull ? *maximum - *current : *current;
        // The rate's sign is dropped, since the caller chooses the direction. A store above its
        // full value gives a negative amount, which becomes -1.
        return boundedMinutes(amount / std::abs(*flow) * 60);
    }
    return -1;
}

// What a battery description says, of one battery or of several as one.
struct BatteryFigures {
    std::int64_t percent = 0;
    std::string status;
    std::optional<std::string> name;
    std::int64_t minutesToFull = -1, minutesToEmpty = -1;
};

// Both times are worked out whatever the status; `batteryDescription` picks the one that applies.
BatteryFigures figuresOf(const Supply& supply, std::int64_t percent) {
    return {percent, supply.text("status").value_or("Unknown"), supply.text("model_name"), minutesOf(supply, true),
            minutesOf(supply, false)};
}

// A battery's store and rate in watt-hours and watts: energy as it is, or
// charge times the voltage. None when the store does not read.
struct BatteryEnergy {
    double now = 0, full = 0;
    std::optional<double> rate;
};

std::optional<BatteryEnergy> energyOf(const Supply& supply) {
    // The design voltage is preferred and the present one is the fallback. Without either the
    // scale is 0, which rules out the charge files below.
    auto volts = supply.number("voltage_min_design");
    if (!volts || *volts <= 0) volts = supply.number("voltage_now");
    // Micro-units: µWh and µW, or µAh and µA times µV.
    const double voltScale = volts && *volts > 0 ? *volts / 1e12 : 0;
    BatteryEnergy energy;
    if (auto now = supply.number("energy_now"), full = supply.number("energy_full"); now && full) {
        energy.now = *now / 1e6;
        energy.full = *full / 1e6;
    } else if (auto charge = supply.number("charge_now"), fullCharge = supply.number("charge_full");
               charge && fullCharge && voltScale > 0) {
        // For example, 5000000 µAh at 11400000 µV is 57 Wh.
        energy.now = *charge * voltScale;
        energy.full = *fullCharge * voltScale;
    } else {
        return std::nullopt;
    }
    // A positive full value here keeps the sum that `combinedFigures` divides by above zero.
    if (energy.now < 0 || energy.full <= 0) return std::nullopt;
    // The rate is optional: a battery without one still adds its store to the sum.
    if (auto power = supply.number("power_now"))
        energy.rate = std::abs(*power) / 1e6;
    else if (auto current = supply.number("current_now"); current && voltScale > 0)
        energy.rate = std::abs(*current) * voltScale;
    return energy;
}

// Two-pack laptops list each battery: they are described as one, holding
// their sum and moving at their summed rate, as the power daemon sums them.
// Charging while any charges, discharging while any other discharges, full
// only when all are.
BatteryFigures combinedFigures(const std::vector<std::pair<const Supply*, std::int64_t>>& batteries) {
    // The list must not be empty: its first battery gives the name, and its size is a divisor
    // below.
    BatteryFigures figures;
    figures.name = batteries.front().first->text("model_name");
    bool anyCharging = false, anyDischarging = false, allFull = true;
    double now = 0, full = 0, rate = 0, percentSum = 0;
    bool energiesRead = true;
    for (const auto& [supply, percent] : batteries) {
        const auto status = supply->text("status").value_or("Unknown");
        anyCharging = anyCharging || status == "Charging";
        anyDischarging = anyDischarging || status == "Discharging";
        allFull = allFull && status == "Full";
        percentSum += static_cast<double>(percent);
        if (auto energy = energyOf(*supply)) {
            now += energy->now;
            full += energy->full;
            rate += energy->rate.value_or(0);
        } else {
            energiesRead = false;
        }
    }
    // Charging outranks discharging, so a pair with one of each is reported as charging. A mix
    // such as "Full" and "Not charging" comes out as "Unknown".
    figures.status = anyCharging ? "Charging" : anyDischarging ? "Discharging" : allFull ? "Full" : "Unknown";
    // A sum that lacks one battery would mislead, so the percentages are averaged instead: 80 and
    // 41 give 61. The times stay at -1.
    if (!energiesRead) {
        figures.percent = std::lround(percentSum / static_cast<double>(batteries.size()));
        return figures;
    }
    // Weighted by size: 40 of 50 Wh and 5 of 25 Wh give 60 percent, where a plain average would
    // give 50.
    figures.percent = std::lround(std::min(100.0, now * 100 / full));
    if (rate > 0) {
        figures.minutesToFull = boundedMinutes((full - now) / rate * 60);
        figures.minutesToEmpty = boundedMinutes(now / rate * 60);
    }
    return figures;
}

// Without figures the description stops after type, presence and name, so readers must not count
// on a capacity being there.
PropertyDictionary batteryDescription(const std::optional<BatteryFigures>& figures, bool present,
                                      const std::optional<std::string>& name, bool onExternalPower) {
    PropertyDictionary description;
    description["Type"] = PropertyValue(std::string("InternalBattery"));
    description["Is Present"] = PropertyValue(present && figures.has_value());
    if (name) description["Name"] = PropertyValue(*name);
    if (!figures) return description;
    description["Current Capacity"] = PropertyValue(figures->percent);
    description["Max Capacity"] = PropertyValue(std::int64_t{100});
    const auto& status = figures->status;
    bool charging = status == "Charging";
    bool full = status == "Full";
    // The battery's own status decides first: "Discharging" means battery power even with an
    // adapter online. A status such as "Unknown" follows the adapter.
    bool external = charging || full || status == "Not charging" || (status != "Discharging" && onExternalPower);
    description["Is Charging"] = PropertyValue(charging);
    description["Is Charged"] = PropertyValue(full);
    description["Power Source State"] =
        PropertyValue(std::string(external ? kPowerSourceACPower : kPowerSourceBatteryPower));
    // Each time appears only in its own direction: to full while charging, to empty on battery
    // power. -1 stands for a time that cannot be told.
    if (charging) description["Time to Full Charge"] = PropertyValue(figures->minutesToFull);
    if (!external) description["Time to Empty"] = PropertyValue(figures->minutesToEmpty);
    return description;
}

PropertyDictionary accessoryDescription(const Supply& supply) {
    PropertyDictionary description;
    auto percent = SysfsBatteryCharge::percent(supply.folder);
    description["Type"] = PropertyValue(std::string("Accessory Source"));
    // A missing "present" file counts as present, but a battery without a readable percentage does
    // not.
    description["Is Present"] = PropertyValue(!supply.is("present", "0") && percent.has_value());
    description["Name"] = PropertyValue(supply.text("model_name").value_or(supply.folder.filename().string()));
    if (percent) {
        description["Current Capacity"] = PropertyValue(*percent);
        description["Max Capacity"] = PropertyValue(std::int64_t{100});
    }
    description["Is Charging"] = PropertyValue(supply.is("status", "Charging"));
    std::error_code error;
    // An unreadable link gives an empty string and no transport. Bluetooth is tested first,
    // because a Bluetooth adapter on the USB bus can put both words in one path.
    auto device = fs::read_symlink(supply.folder / "device", error).string();
    if (device.find("bluetooth") != std::string::npos)
        description["Transport Type"] = PropertyValue(std::string("Bluetooth"));
    else if (device.find("usb") != std::string::npos)
        description["Transport Type"] = PropertyValue(std::string("USB"));
    return description;
}

// Everything the readers could see, to tell whether anything changed.
std::string fingerprint(const std::string& root) {
    std::string text;
    for (const auto& supply : supplies(root)) {
        // The name goes in too, so a supply that comes, goes or is renamed changes the text.
        // Missing files leave an empty line, which keeps each value in its place.
        text += supply.folder.filename().string() + "\n";
        for (const char* name :
             {"type", "scope", "present", "online", "status", "capacity", "capacity_level", "energy_now", "charge_now",
              "time_to_empty_now", "time_to_full_now", "power_now", "current_now"})
            text += supply.text(name).value_or("") + "\n";
    }
    return text;
}

}  // namespace

std::optional<PowerSourcesSnapshot> SysfsPowerSources::copyInfo() const {
    std::error_code error;
    // No folder gives none, whereas a folder without supplies gives an empty snapshot.
    if (!fs::is_directory(root_, error)) return std::nullopt;
    auto all = supplies(root_);
    // Settled before any battery is described, since each description needs it.
    bool onExternalPower = std::any_of(all.begin(), all.end(), [](const Supply& supply) {
        return roleOf(supply) == Role::adapter && isOnline(supply);
    });
    PowerSourcesSnapshot snapshot;
    bool anySource = false;
    // These pointers lead into `all`, which must not change while they are in use.
    std::vector<std::pair<const Supply*, std::int64_t>> present;
    std::vector<const Supply*> absent;
    for (const auto& supply : all) {
        auto role = roleOf(supply);
        if (!role || *role == Role::accessory) continue;
        anySource = true;
        if (*role != Role::internalBattery) continue;
        // A battery whose percentage cannot be read is listed as absent, even if its "present"
        // file says 1.
        auto percent = SysfsBatteryCharge::percent(supply.folder);
        if (percent && !supply.is("present", "0"))
            present.emplace_back(&supply, *percent);
        else
            absent.push_back(&supply);
    }
    // A single battery keeps the kernel's own time estimates; several are computed from their
    // sums.
    if (present.size() == 1) {
        const Supply& battery = *present.front().first;
        snapshot.descriptions.emplace_back(PropertyValue(batteryDescription(
            figuresOf(battery, present.front().second), true, battery.text("model_name"), onExternalPower)));
    } else if (present.size() > 1) {
        auto figures = combinedFigures(present);
        snapshot.descriptions.emplace_back(
            PropertyValue(batteryDescription(figures, true, figures.name, onExternalPower)));
    }
    // A bay without its battery still says so, after the batteries there are.
    for (const Supply* supply : absent) {
        auto percent = SysfsBatteryCharge::percent(supply->folder);
        std::optional<BatteryFigures> figures;
        if (percent) figures = figuresOf(*supply, *percent);
        snapshot.descriptions.emplace_back(
            PropertyValue(batteryDescription(figures, false, supply->text("model_name"), onExternalPower)));
    }
    // An online adapter decides. Otherwise any battery, or an adapter that is offline, means
    // battery power; with neither, the type keeps its default.
    if (onExternalPower)
        snapshot.providingType = kPowerSourceACPower;
    else if (anySource)
        snapshot.providingType = kPowerSourceBatteryPower;
    return snapshot;
}

std::optional<PowerSourcesSnapshot> SysfsPowerSources::copyAccessories() const {
    std::error_code error;
    if (!fs::is_directory(root_, error)) return std::nullopt;
    PowerSourcesSnapshot snapshot;
    for (const auto& supply : supplies(root_))
        if (roleOf(supply) == Role::accessory)
            snapshot.descriptions.emplace_back(PropertyValue(accessoryDescription(supply)));
    return snapshot;
}

std::optional<PropertyValue> SysfsPowerSources::externalPowerAdapterDetails() const {
    // Mains supplies rarely know their rating, USB ones do: the first online
    // supply with a rating, or else the first online one.
    std::optional<PropertyDictionary> chosen;
    for (const auto& supply : supplies(root_)) {
        if (roleOf(supply) != Role::adapter || !isOnline(supply)) continue;
        PropertyDictionary details;
        if (auto name = supply.text("model_name")) details["Name"] = PropertyValue(*name);
        // Microvolts times microamps.
        auto volts = supply.number("voltage_max");
        auto amps = supply.number("current_max");
        // For example, 20000000 µV times 3250000 µA is 65 W.
        if (volts && amps && *volts > 0 && *amps > 0) {
            double watts = *volts * *amps / 1e12;
            // Under half a watt rounds to none: no rating, not a 0 W adapter.
            if (watts >= 0.5 && watts < 1e6)
                details["Watts"] = PropertyValue(static_cast<std::int64_t>(std::lround(watts)));
        }
        if (details.contains("Watts")) return PropertyValue(std::move(details));
        // Keeps the first online adapter without a rating while the search for a rated one goes
        // on. Its details may be empty, which still tells the caller that an adapter is there.
        if (!chosen) chosen = std::move(details);
    }
    if (!chosen) return std::nullopt;
    return PropertyValue(std::move(*chosen));
}

std::optional<Subscription> SysfsPowerSources::notifyOnChange(std::function<void()> changed) {
    struct Poll {
        std::string root;
        std::string last;
        std::function<void()> changed;
        Timer timer;
    };
    // The first fingerprint is taken here, so the handler hears of changes after this call and not
    // of the state it starts from.
    auto poll = std::make_shared<Poll>(Poll{root_, fingerprint(root_), std::move(changed), {}});
    // The poll owns its timer; a strong reference in the timer's handler would close a cycle and
    // keep both alive.
    std::weak_ptr<Poll> weak = poll;
    poll->timer = RunLoop::main().every(kPollInterval, kPollInterval / 4, [weak] {
        // Holding the poll through the tick lets the handler drop its own subscription while it
        // runs.
        auto poll = weak.lock();
        if (!poll) return;
        auto now = fingerprint(poll->root);
        if (now == poll->last) return;
        // Stored before the handler is called, so a change made during the call is found on the
        // next tick.
        poll->last = std::move(now);
        auto changed = poll->changed;
        changed();
    });
    // The subscription's closure holds the poll, so polling lasts as long as the subscription
    // does.
    return Subscription([poll] { poll->timer.invalidate(); });
}

// The process's sources and Low Power Mode.

namespace {

std::mutex sharedMutex;
std::shared_ptr<PowerSources>& sharedSlot() {
    // Made on first use and not deleted, so it can still be reached while other statics are
    // destroyed at exit. Callers hold `sharedMutex`.
    static auto* slot = new std::shared_ptr<PowerSources>(std::make_shared<SysfsPowerSources>());
    return *slot;
}

std::atomic<bool> lowPowerMode{false};

}  // namespace

std::shared_ptr<PowerSources> PowerSources::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedSlot();
}

// Hands back the former sources so the caller can restore them; anyone who already took a pointer
// from `shared` keeps the old ones.
std::shared_ptr<PowerSources> PowerSources::exchangeShared(std::shared_ptr<PowerSources> sources) {
    std::lock_guard lock(sharedMutex);
    return std::exchange(sharedSlot(), std::move(sources));
}

bool LowPowerMode::isEnabled() { return lowPowerMode.load(); }

void LowPowerMode::setEnabled(bool enabled) {
    // The exchange sets and compares in one step: setting the present value posts nothing, and of
    // two threads making the same change one posts.
    if (lowPowerMode.exchange(enabled) == enabled) return;
    NotificationCenter::defaultCenter().post(kPowerStateDidChangeNotification);
}

}  // namespace pellucor::platform

#pragma GCC diagnostic pop
