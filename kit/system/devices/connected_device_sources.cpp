/*
 * Gathers connected accessories from three sources and merges them into one sorted list. Battery
 * readings come from the power sources, routes from the audio hardware and peripherals from the
 * device registry. merge() starts with routes, adds peripherals not yet listed, then the remaining
 * readings that are not Bluetooth, and matches them by name regardless of letter case. Readings
 * supply the levels, category and product identifier for the device they match. An earlier source
 * therefore decides a device's id and the spelling of its name.
 */
#include "kit/system/devices/connected_device_sources.h"

#include <algorithm>

#include "kit/system/batteries/accessory_registry.h"
#include "kit/system/batteries/bluetooth_audio_devices.h"
#include "kit/system/batteries/capacity_percent.h"
#include "kit/system/batteries/description_values.h"
#include "kit/system/batteries/lower_cased.h"
#include "platform/foundation/finder_order.h"

namespace pellucor::kit::ConnectedDeviceSources {

namespace {

using platform::PropertyDictionary;
using Part = ConnectedDevice::Part;
using Level = ConnectedDevice::Level;

std::string trimmedOfSpacesAndTabs(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    // A blank text ends here, because substr would throw on a start of npos. For two blanks,
    // "Mouse" and one blank, the first index is 2, the last is 6 and the length is 5.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr std::int64_t appleVendorIDs[] = {0x4C, 0x5AC};

bool sameName(const std::string& a, const std::string& b) { return lowerCased(a) == lowerCased(b); }

// Every reading of a name, Bluetooth or not, in reading order.
std::vector<const BatteryReading*> readingsFor(const std::string& name, const std::vector<BatteryReading>& batteries) {
    // The pointers refer into `batteries`, so the vector must outlive them and must not be changed
    // meanwhile.
    std::vector<const BatteryReading*> found;
    for (const auto& reading : batteries)
        if (sameName(reading.name, name)) found.push_back(&reading);
    return found;
}

// The first reading of each part wins.
std::map<Part, Level> levelsOf(const std::vector<const BatteryReading*>& readings) {
    std::map<Part, Level> levels;
    for (const auto* reading : readings)
        levels.emplace(reading->part, reading->level);
    return levels;
}

bool hasEarbuds(const std::map<Part, Level>& levels) {
    return levels.contains(Part::left) || levels.contains(Part::right);
}

// The id for a device without an address. It ignores letter case, as the name matching does, so
// "Desk Mouse" gives "name:desk mouse".
std::string nameID(const std::string& name) { return "name:" + lowerCased(name); }

}  // namespace

// Gives none unless the description is an accessory that is not marked absent, has a name after
// trimming and reports a current capacity.
std::optional<BatteryReading> batteryReading(const PropertyDictionary& description) {
    auto* type = textAt(description, "Type");
    if (!type || *type != "Accessory Source") return std::nullopt;
    // Only an explicit boolean false rejects the source; a missing or differently typed value
    // counts as present.
    if (auto* present = valueAt(description, "Is Present"); present && present->asBool() && !*present->asBool())
        return std::nullopt;
    auto* rawName = textAt(description, "Name");
    std::string name = rawName ? trimmedOfSpacesAndTabs(*rawName) : "";
    if (name.empty()) return std::nullopt;
    auto current = integerAt(description, "Current Capacity");
    if (!current) return std::nullopt;
    // Without a maximum, the current capacity is taken as a percentage already.
    auto percent = capacityPercent(*current, integerAt(description, "Max Capacity").value_or(100));
    // A missing or unknown part name leaves the reading on the main battery.
    Part part = Part::main;
    if (auto* identifier = textAt(description, "Part Identifier")) {
        auto lower = lowerCased(*identifier);
        part = lower == "left"    ? Part::left
               : lower == "right" ? Part::right
               : lower == "case"  ? Part::chargingCase
                                  : Part::main;
    }
    auto vendor = integerAt(description, "Vendor ID");
    // The product identifier is kept only for these vendors, because the kind rules compare it
    // with Apple's numbers and another vendor may use the same value.
    bool isApple = vendor && std::ranges::find(appleVendorIDs, *vendor) != std::end(appleVendorIDs);
    auto* charging = valueAt(description, "Is Charging");
    auto* category = textAt(description, "Accessory Category");
    auto* transport = textAt(description, "Transport Type");
    // A missing transport counts as Bluetooth, so such a reading cannot add a device of its own in
    // merge().
    bool isBluetooth = !transport || lowerCased(*transport) == "bluetooth" || lowerCased(*transport) == "bluetooth le";
    return BatteryReading{std::move(name),
                          part,
                          Level(percent, charging && charging->asBool() && *charging->asBool()),
                          category ? std::optional(*category) : std::nullopt,
                          isApple ? integerAt(description, "Product ID") : std::nullopt,
                          isBluetooth};
}

// An unreadable snapshot gives an empty list, and an entry that is no dictionary or no usable
// accessory is skipped without ending the loop.
std::vector<BatteryReading> batteryReadings(const platform::PowerSources& sources) {
    std::vector<BatteryReading> readings;
    auto snapshot = sources.copyAccessories();
    if (!snapshot) return readings;
    for (const auto& description : snapshot->descriptions)
        if (description && description->asDictionary())
            if (auto reading = batteryReading(*description->asDictionary())) readings.push_back(std::move(*reading));
    return readings;
}

std::vector<AudioRoute> audioRoutes(const platform::AudioHardware& audio) {
    std::vector<AudioRoute> routes;
    for (const auto& found : bluetoothAudioDevices(audio)) {
        const auto& [device, name] = found;
        auto uid = audio.uid(device);
        auto address = uid ? normalisedAddress(*uid) : std::nullopt;
        // One device can appear more than once. Routes with an address are compared by address
        // alone; those without are compared by exact name, and only with others that have none.
        bool repeated = std::ranges::any_of(routes, [&](const AudioRoute& route) {
            return address ? route.address == address : !route.address && route.name == found.second;
        });
        if (!repeated) routes.push_back({name, address});
    }
    return routes;
}

std::vector<Peripheral> peripherals(const platform::DeviceRegistry& registry) {
    std::vector<Peripheral> found;
    for (const auto& accessory : AccessoryRegistry::read(registry))
        found.push_back({accessory.id, accessory.name, accessory.percent});
    return found;
}

std::vector<ConnectedDevice> merge(const std::vector<AudioRoute>& routes, const std::vector<Peripheral>& peripherals,
                                   const std::vector<BatteryReading>& batteries) {
    std::vector<ConnectedDevice> devices;
    // Looks at the devices added so far, so each loop below also skips names that it added itself.
    auto named = [&](const std::string& name) {
        return std::ranges::any_of(devices, [&](const ConnectedDevice& device) { return sameName(device.name, name); });
    };
    for (const auto& route : routes) {
        if (named(route.name)) continue;
        auto readings = readingsFor(route.name, batteries);
        auto levels = levelsOf(readings);
        // The category comes from the first reading only, while the product identifier comes from
        // the first reading that has one.
        std::optional<std::string> category = readings.empty() ? std::nullopt : readings.front()->category;
        std::optional<std::int64_t> productID;
        for (const auto* reading : readings)
            if (!productID) productID = reading->appleProductID;
        auto kind = ConnectedDeviceKind::of(route.name, category, productID, hasEarbuds(levels));
        devices.push_back({route.address.value_or(nameID(route.name)), route.name, kind, std::move(levels)});
    }
    for (const auto& peripheral : peripherals) {
        // The id test catches a device already listed under a different name.
        bool known = named(peripheral.name) || std::ranges::any_of(devices, [&](const ConnectedDevice& device) {
                         return device.id == peripheral.id;
                     });
        if (known) continue;
        auto readings = readingsFor(peripheral.name, batteries);
        auto levels = levelsOf(readings);
        // The registry's percent is used only when no reading matched. It carries no charging
        // state, so the level is marked as not charging.
        if (levels.empty() && peripheral.percent) levels.emplace(Part::main, Level(*peripheral.percent, false));
        std::optional<std::string> category = readings.empty() ? std::nullopt : readings.front()->category;
        devices.push_back({peripheral.id, peripheral.name, ConnectedDeviceKind::peripheral(peripheral.name, category),
                           std::move(levels)});
    }
    for (const auto& reading : batteries) {
        // A Bluetooth reading only adds detail to a route or peripheral; without one it is left
        // out.
        if (reading.isBluetooth || named(reading.name)) continue;
        // Collects all parts at once, so when the loop reaches the right earbud of a pair its name
        // is already listed and it is skipped.
        auto levels = levelsOf(readingsFor(reading.name, batteries));
        auto kind = ConnectedDeviceKind::of(reading.name, reading.category, reading.appleProductID, hasEarbuds(levels));
        devices.push_back({nameID(reading.name), reading.name, kind, std::move(levels)});
    }
    // Names that rank equal keep the order they were added in: routes, peripherals, then readings.
    std::stable_sort(devices.begin(), devices.end(), [](const ConnectedDevice& a, const ConnectedDevice& b) {
        return platform::finderOrderLess(a.name, b.name);
    });
    return devices;
}

}  // namespace pellucor::kit::ConnectedDeviceSources
