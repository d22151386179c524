/*
 * Turns raw registry properties into accessories in two passes, one for the management services
 * and one for the HID devices. Each entry is reduced to the wanted keys and passed through its
 * kind's rule, which may refuse it or give it an identity that the later steps compare. The
 * services are folded together first because they form the base list. The devices then only fill
 * gaps in it, by naming a nameless service or by adding an accessory the services lack.
 */
#include "kit/system/batteries/accessory_registry.h"

#include <algorithm>

#include "kit/system/batteries/bluetooth_address.h"
#include "kit/system/batteries/description_values.h"
#include "kit/system/batteries/lower_cased.h"

namespace pellucor::kit {

namespace {

using platform::PropertyDictionary;

// Text made of blanks alone gives an empty string, so callers can treat missing and blank text
// alike. For "  Mouse " the first kept index is 2 and the last is 6, so 5 characters are taken.
std::string trimmed(std::string_view text, std::string_view blanks) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return "";
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

constexpr std::string_view whiteSpaceAndLineBreaks = " \t\n\r\v\f";
constexpr std::string_view spacesAndTabs = " \t";

// A missing value, or one that is not a boolean, counts as not built in, so the entry stays.
bool isBuiltIn(const PropertyDictionary& properties) {
    auto found = properties.find("Built-In");
    return found != properties.end() && found->second.asBool() && *found->second.asBool();
}

std::string productName(const PropertyDictionary& properties) {
    auto* product = textAt(properties, "Product");
    return product ? trimmed(*product, whiteSpaceAndLineBreaks) : "";
}

std::string transportOf(const PropertyDictionary& properties) {
    auto* transport = textAt(properties, "Transport");
    return transport ? lowerCased(*transport) : "";
}

// Expects lower-cased text, as transportOf() gives it. Text that holds "bluetooth" anywhere
// passes, but "btle" must be the whole text.
bool isBluetoothTransport(const std::string& transport) {
    return transport.find("bluetooth") != std::string::npos || transport == "btle";
}

// Text that holds no full address gives none, which moves the identity on to the serial number or
// the name.
std::optional<std::string> addressOf(const PropertyDictionary& properties) {
    auto* address = textAt(properties, "DeviceAddress");
    return address ? ConnectedDeviceSources::normalisedAddress(*address) : std::nullopt;
}

// A blank product counts as none, so parentProduct() goes on to the next level instead of stopping
// at an empty name.
std::optional<std::string> usableProduct(const platform::DeviceRegistry& registry,
                                         platform::DeviceRegistry::EntryID entry) {
    auto product = registry.property(entry, "Product");
    if (!product || !product->asString()) return std::nullopt;
    auto text = trimmed(*product->asString(), spacesAndTabs);
    return text.empty() ? std::nullopt : std::optional(text);
}

// Generic Desktop usages that are accessories: pointer, mouse, joystick,
// game pad, keyboard, keypad.
constexpr std::int64_t genericDesktopPage = 1;
constexpr std::int64_t digitizerPage = 13;
constexpr std::int64_t acceptedGenericDesktopUsages[] = {1, 2, 4, 5, 6, 7};

}  // namespace

// Clamping here stores a reported 130 as 100 and -5 as 0, while an absent percent stays absent and
// does not become 0.
RegistryAccessory::RegistryAccessory(std::string id, std::string name, bool isNamed, std::optional<std::string> address,
                                     std::optional<std::int64_t> percent, bool isBluetooth)
    : id(std::move(id)),
      name(std::move(name)),
      isNamed(isNamed),
      address(std::move(address)),
      percent(percent ? std::optional(std::clamp<std::int64_t>(*percent, 0, 100)) : std::nullopt),
      isBluetooth(isBluetooth) {}

namespace AccessoryRegistry {

const std::vector<std::string>& serviceKeys() {
    static const std::vector<std::string> keys = {"Built-In",     "Product",        "DeviceAddress",
                                                  "SerialNumber", "BatteryPercent", "Transport"};
    return keys;
}

const std::vector<std::string>& deviceKeys() {
    static const std::vector<std::string> keys = [] {
        auto keys = serviceKeys();
        keys.push_back("PrimaryUsagePage");
        keys.push_back("PrimaryUsage");
        return keys;
    }();
    return keys;
}

std::vector<RegistryAccessory> read(const platform::DeviceRegistry& registry) {
    std::vector<RegistryAccessory> services;
    // A failed lookup counts as an empty list, so one source can fail and the other still gives
    // its accessories.
    for (auto entry :
         registry.matchingServices(serviceClass).value_or(std::vector<platform::DeviceRegistry::EntryID>{}))
        if (auto found = accessory(properties(registry, entry, serviceKeys(), true))) services.push_back(*found);
    std::vector<RegistryAccessory> devices;
    for (auto entry : registry.matchingServices(deviceClass).value_or(std::vector<platform::DeviceRegistry::EntryID>{}))
        if (auto found = device(properties(registry, entry, deviceKeys(), false))) devices.push_back(*found);
    auto list = adding(devices, combine(services));
    // Byte order puts the addresses first, as they begin with 0 to 9 or A to F, then the "name:"
    // ids and then the "serial:" ids.
    std::stable_sort(list.begin(), list.end(),
                     [](const RegistryAccessory& a, const RegistryAccessory& b) { return a.id < b.id; });
    return list;
}

PropertyDictionary properties(const platform::DeviceRegistry& registry, platform::DeviceRegistry::EntryID entry,
                              const std::vector<std::string>& keys, bool fillProduct) {
    PropertyDictionary values;
    for (const auto& key : keys)
        if (auto value = registry.property(entry, key)) values.insert_or_assign(key, std::move(*value));
    if (fillProduct) {
        // When no parent has a usable product either, the blank one stays and accessory() decides
        // what to call the entry.
        auto* product = textAt(values, "Product");
        if (!product || trimmed(*product, spacesAndTabs).empty())
            if (auto parent = parentProduct(registry, entry))
                values.insert_or_assign("Product", platform::PropertyValue(*parent));
    }
    return values;
}

std::optional<std::string> parentProduct(const platform::DeviceRegistry& registry,
                                         platform::DeviceRegistry::EntryID entry) {
    auto parent = registry.parent(entry);
    if (!parent) return std::nullopt;
    if (auto product = usableProduct(registry, *parent)) return product;
    auto grandparent = registry.parent(*parent);
    if (!grandparent) return std::nullopt;
    return usableProduct(registry, *grandparent);
}

std::optional<RegistryAccessory> accessory(const PropertyDictionary& properties) {
    if (isBuiltIn(properties)) return std::nullopt;
    std::string name = productName(properties);
    auto percent = integerAt(properties, "BatteryPercent");
    // An entry without a name is kept only for its battery reading.
    if (name.empty() && !percent) return std::nullopt;
    auto transport = transportOf(properties);
    // A service that gives no transport is taken as Bluetooth; device() is stricter and refuses
    // such an entry.
    bool isBluetooth = transport.empty() || isBluetoothTransport(transport);
    bool isNamed = !name.empty();
    if (!isNamed) name = isBluetooth ? "Bluetooth Device" : "Accessory";
    auto address = addressOf(properties);
    auto* serialText = textAt(properties, "SerialNumber");
    std::string serial = serialText ? trimmed(*serialText, spacesAndTabs) : "";
    // The strongest identity comes first. The fallback name is set by now, so an unnamed Bluetooth
    // entry with neither address nor serial number becomes "name:bluetooth device", and combine()
    // folds such entries into one.
    std::string id = address ? *address : !serial.empty() ? "serial:" + serial : "name:" + lowerCased(name);
    return RegistryAccessory(std::move(id), std::move(name), isNamed, std::move(address), percent, isBluetooth);
}

std::optional<RegistryAccessory> device(const PropertyDictionary& properties) {
    if (isBuiltIn(properties)) return std::nullopt;
    if (!isBluetoothTransport(transportOf(properties))) return std::nullopt;
    std::string name = productName(properties);
    if (name.empty()) return std::nullopt;
    auto page = integerAt(properties, "PrimaryUsagePage");
    if (!page) return std::nullopt;
    auto usage = integerAt(properties, "PrimaryUsage").value_or(0);
    // A missing usage became 0, which is not in the accepted list, so page 1 refuses it, while
    // page 13 takes any usage. On page 1, usage 6 passes and usage 3 fails.
    bool accepted = *page == digitizerPage ||
                    (*page == genericDesktopPage &&
                     std::ranges::find(acceptedGenericDesktopUsages, usage) != std::end(acceptedGenericDesktopUsages));
    if (!accepted) return std::nullopt;
    auto address = addressOf(properties);
    std::string id = address ? *address : "name:" + lowerCased(name);
    return RegistryAccessory(std::move(id), std::move(name), true, std::move(address),
                             integerAt(properties, "BatteryPercent"), true);
}

// Order matters, as the first entry's values win. An unnamed entry at 40 followed by "Mouse" at 55
// with the same id gives "Mouse" at 40. The address and the Bluetooth flag stay those of the
// first.
std::vector<RegistryAccessory> combine(const std::vector<RegistryAccessory>& accessories) {
    std::vector<RegistryAccessory> kept;
    for (const auto& accessory : accessories) {
        auto same = std::ranges::find(kept, accessory.id, &RegistryAccessory::id);
        if (same == kept.end()) {
            kept.push_back(accessory);
            continue;
        }
        if (!same->isNamed && accessory.isNamed) {
            same->name = accessory.name;
            same->isNamed = true;
        }
        if (!same->percent) same->percent = accessory.percent;
    }
    return kept;
}

std::vector<RegistryAccessory> adding(const std::vector<RegistryAccessory>& devices,
                                      std::vector<RegistryAccessory> list) {
    for (const auto& device : combine(devices)) {
        // The search covers the list as it grows, so two devices with one name but different
        // addresses also end as one entry.
        bool known = std::ranges::any_of(list, [&](const RegistryAccessory& accessory) {
            return (accessory.address && device.address && *accessory.address == *device.address) ||
                   lowerCased(accessory.name) == lowerCased(device.name);
        });
        if (known) continue;
        // A nameless service without an address is taken to be this device. Only the name moves
        // over: a nameless reading of 70 and a device "Trackpad" become one "Trackpad" at 70,
        // under the service's old id. Setting isNamed keeps the next device from claiming the same
        // entry.
        auto unnamed = std::ranges::find_if(
            list, [](const RegistryAccessory& accessory) { return !accessory.isNamed && !accessory.address; });
        if (unnamed != list.end()) {
            unnamed->name = device.name;
            unnamed->isNamed = true;
            continue;
        }
        list.push_back(device);
    }
    return list;
}

}  // namespace AccessoryRegistry

}  // namespace pellucor::kit
