/*
 * Gathers accessory batteries from the system's power sources and from the device registry, and
 * merges them into one list. The power sources give a reading per piece, with category and
 * charging state; the registry gives one percentage per accessory. The names of Bluetooth audio
 * devices serve as evidence that a Bluetooth reading belongs to something connected. Each source
 * is first reduced to plain readings, so the merge works on values alone and makes no system calls
 * for batteries.
 */
#include "kit/system/batteries/accessory_battery_reader.h"

#include <algorithm>

#include "kit/system/batteries/accessory_registry.h"
#include "kit/system/batteries/bluetooth_audio_devices.h"
#include "kit/system/batteries/capacity_percent.h"
#include "kit/system/batteries/description_values.h"
#include "kit/system/batteries/lower_cased.h"
#include "platform/foundation/finder_order.h"

namespace pellucor::kit {

namespace {

using platform::PropertyDictionary;
using Part = AccessoryBattery::Part;
using Role = Part::Role;

// Compared without regard to case. A missing, non-text or unknown identifier counts as a single
// battery, which later takes the main role.
AccessoryBatteryReader::ListReading::Part partOf(const platform::PropertyValue* identifier) {
    using ReadingPart = AccessoryBatteryReader::ListReading::Part;
    if (!identifier || !identifier->asString()) return ReadingPart::single;
    auto text = lowerCased(*identifier->asString());
    if (text == "left") return ReadingPart::left;
    if (text == "right") return ReadingPart::right;
    if (text == "case") return ReadingPart::chargingCase;
    return ReadingPart::single;
}

Role roleOf(AccessoryBatteryReader::ListReading::Part part) {
    using ReadingPart = AccessoryBatteryReader::ListReading::Part;
    switch (part) {
        case ReadingPart::left:
            return Role::left;
        case ReadingPart::right:
            return Role::right;
        case ReadingPart::chargingCase:
            return Role::chargingCase;
        case ReadingPart::single:
            return Role::main;
    }
    return Role::main;
}

}  // namespace

// Gives nothing unless the value is a dictionary of the accessory type with a non-empty name and
// an integer current capacity. The other fields are optional and have fallbacks.
std::optional<AccessoryBatteryReader::ListReading> AccessoryBatteryReader::ListReading::from(
    const platform::PropertyValue& value) {
    auto* description = value.asDictionary();
    if (!description) return std::nullopt;
    auto* type = valueAt(*description, "Type");
    if (!type || !type->asString() || *type->asString() != "Accessory Source") return std::nullopt;
    // Only an explicit false drops the reading; a missing or non-boolean entry counts as present.
    if (auto* present = valueAt(*description, "Is Present"); present && present->asBool() && !*present->asBool())
        return std::nullopt;
    auto* name = valueAt(*description, "Name");
    if (!name || !name->asString() || name->asString()->empty()) return std::nullopt;
    auto* current = valueAt(*description, "Current Capacity");
    if (!current || !current->asInteger()) return std::nullopt;
    auto* maximum = valueAt(*description, "Max Capacity");
    // Without an integer maximum, the current capacity is measured against 100.
    std::int64_t max = maximum && maximum->asInteger() ? *maximum->asInteger() : 100;
    auto* charging = valueAt(*description, "Is Charging");
    auto* category = valueAt(*description, "Accessory Category");
    auto* transport = valueAt(*description, "Transport Type");
    return ListReading{*name->asString(),
                       partOf(valueAt(*description, "Part Identifier")),
                       capacityPercent(*current->asInteger(), max),
                       charging && charging->asBool() && *charging->asBool(),
                       category && category->asString() ? std::optional(*category->asString()) : std::nullopt,
                       transport && transport->asString() && lowerCased(*transport->asString()) == "bluetooth"};
}

AccessoryBatteryReader::Sources AccessoryBatteryReader::systemSources() {
    return {platform::PowerSources::shared(), &platform::DeviceRegistry::shared(), &platform::AudioHardware::shared()};
}

const std::vector<std::string>& AccessoryBatteryReader::changeNotifications() {
    static const std::vector<std::string> names = {platform::kAccessoryPowerSourceNotification,
                                                   platform::kAccessoryPowerSourceAttachNotification};
    return names;
}

std::vector<AccessoryBattery> AccessoryBatteryReader::read(const Sources& sources) {
    auto list = listReadings(*sources.powerSources);
    auto registry = registryReadings(*sources.registry);
    auto names = bluetoothAudioNames(*sources.audio);
    return merge(list, registry, names);
}

std::vector<AccessoryBatteryReader::ListReading> AccessoryBatteryReader::listReadings(
    const platform::PowerSources& sources) {
    std::vector<ListReading> readings;
    auto snapshot = sources.copyAccessories();
    // No snapshot is treated like an empty one, so the registry readings can still fill the
    // result.
    if (!snapshot) return readings;
    for (const auto& description : snapshot->descriptions)
        if (description)
            if (auto reading = ListReading::from(*description)) readings.push_back(std::move(*reading));
    return readings;
}

std::vector<AccessoryBatteryReader::RegistryReading> AccessoryBatteryReader::registryReadings(
    const platform::DeviceRegistry& registry) {
    std::vector<RegistryReading> readings;
    // Accessories without a percentage are left out here, so their names do not count as connected
    // in the merge either.
    for (const auto& accessory : AccessoryRegistry::read(registry))
        if (accessory.percent) readings.push_back({accessory.name, accessory.address, *accessory.percent});
    return readings;
}

std::set<std::string> AccessoryBatteryReader::bluetoothAudioNames(const platform::AudioHardware& audio) {
    std::set<std::string> names;
    for (auto& [device, name] : bluetoothAudioDevices(audio))
        names.insert(std::move(name));
    return names;
}

// Registry readings lay down the first entries; the list readings that are believed then replace
// the parts of an entry with the same name or add a new one. An accessory known to both therefore
// appears once, with the finer detail of the list.
std::vector<AccessoryBattery> AccessoryBatteryReader::merge(const std::vector<ListReading>& list,
                                                            const std::vector<RegistryReading>& registry,
                                                            const std::set<std::string>& audioNames) {
    std::vector<AccessoryBattery> result;
    for (const auto& reading : registry) {
        // The address tells apart two accessories of the same name; without one the name is the
        // identity. The first reading for a key is kept and later ones are skipped.
        std::string key = reading.address.value_or(reading.name);
        if (std::ranges::any_of(result, [&](const AccessoryBattery& battery) { return battery.id == key; })) continue;
        // The registry reading carries no category, pieces or charging state, so the kind comes
        // from the name alone and the one main part is marked as not charging.
        result.emplace_back(key, reading.name, AccessoryBatteryKind::of(reading.name, std::nullopt, false),
                            std::vector<Part>{Part(Role::main, reading.percent, false)});
    }

    // Lower-cased names from both the audio devices and the registry, since a mouse or keyboard
    // would not be found among audio devices.
    std::set<std::string> connected;
    for (const auto& name : audioNames)
        connected.insert(lowerCased(name));
    for (const auto& reading : registry)
        connected.insert(lowerCased(reading.name));

    // Holds pointers into `list`, which must stay unchanged while they are in use. A Bluetooth
    // reading is believed only if its name is among the connected ones; readings over other
    // transports pass without that check.
    std::vector<const ListReading*> believed;
    for (const auto& reading : list)
        if (!reading.isBluetooth || connected.contains(lowerCased(reading.name))) believed.push_back(&reading);

    // Distinct names in order of first appearance, each of which becomes one accessory below.
    std::vector<std::string> names;
    for (const auto* reading : believed)
        if (std::ranges::find(names, reading->name) == names.end()) names.push_back(reading->name);

    for (const auto& name : names) {
        std::vector<Part> parts;
        std::optional<std::string> category;
        bool first = true;
        for (const auto* reading : believed) {
            if (reading->name != name) continue;
            // The category comes from the first reading of the name, even when that one has none
            // and a later one does.
            if (first) category = reading->category;
            first = false;
            Role role = roleOf(reading->part);
            // One part per role, the first reading winning: left at 80, right at 75 and a second
            // left at 60 give two parts, 80 and 75.
            if (std::ranges::any_of(parts, [&](const Part& part) { return part.role == role; })) continue;
            parts.emplace_back(role, reading->percent, reading->isCharging);
        }
        bool hasEarbuds = std::ranges::any_of(
            parts, [](const Part& part) { return part.role == Role::left || part.role == Role::right; });
        auto kind = AccessoryBatteryKind::of(name, category, hasEarbuds);
        auto lower = lowerCased(name);
        // Matches without regard to case, so a registry entry "MX Mouse" is found for a list
        // reading "mx mouse".
        auto same = std::ranges::find_if(
            result, [&](const AccessoryBattery& battery) { return lowerCased(battery.name) == lower; });
        // The registry entry keeps its id, name and kind, and takes the new parts whole: a main
        // part at 50 gives way to left at 80 and right at 75 instead of standing beside them. A
        // name not found gets an entry with the name as its id.
        if (same != result.end())
            *same = AccessoryBattery(same->id, same->name, same->kind, std::move(parts));
        else
            result.emplace_back(name, name, kind, std::move(parts));
    }

    std::erase_if(result, [](const AccessoryBattery& battery) { return battery.parts.empty(); });
    // Accessories whose names rank equal stay in the order they were merged, so the same readings
    // in the same order give the same list.
    std::stable_sort(result.begin(), result.end(), [](const AccessoryBattery& a, const AccessoryBattery& b) {
        return platform::finderOrderLess(a.name, b.name);
    });
    return result;
}

}  // namespace pellucor::kit
