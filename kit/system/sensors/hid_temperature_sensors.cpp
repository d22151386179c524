/*
 * Resolves the HID event system's functions at run time, keeps the services that report as
 * temperature sensors under their product names, and reads them on request. All lookup and
 * enumeration happens in open, so later reads walk a fixed list. The client, the kept services and
 * each event go back through the one looked-up release function. Reads are serialised by a mutex,
 * but the destructor takes no lock, so no read may still be running when the object goes away.
 */
#include "kit/system/sensors/hid_temperature_sensors.h"

#include <algorithm>
#include <cmath>

namespace pellucor::kit {
namespace {

template <typename Function>
Function lookUp(const platform::PrivateLibrary& library, const char* name) {
    // Nothing checks the cast: Function has to match the signature of the function behind the
    // name.
    return reinterpret_cast<Function>(library.symbol(name));
}

}  // namespace

std::unique_ptr<HIDTemperatureSensors> HIDTemperatureSensors::open() {
    return open(platform::PrivateLibrary::open(platform::hid::libraryPath));
}

std::unique_ptr<HIDTemperatureSensors> HIDTemperatureSensors::open(std::unique_ptr<platform::PrivateLibrary> library) {
    namespace hid = platform::hid;
    if (!library) return nullptr;
    const auto create = lookUp<hid::ClientCreate>(*library, "IOHIDEventSystemClientCreate");
    const auto copyServices = lookUp<hid::ClientCopyServices>(*library, "IOHIDEventSystemClientCopyServices");
    const auto copyProperty = lookUp<hid::ServiceCopyProperty>(*library, "IOHIDServiceClientCopyProperty");
    const auto conformsTo = lookUp<hid::ServiceConformsTo>(*library, "IOHIDServiceClientConformsTo");
    const auto copyEvent = lookUp<hid::ServiceCopyEvent>(*library, "IOHIDServiceClientCopyEvent");
    const auto getFloatValue = lookUp<hid::EventGetFloatValue>(*library, "IOHIDEventGetFloatValue");
    // What the library hands out goes back through its release.
    const auto release = lookUp<hid::Release>(*library, "CFRelease");
    // This check precedes create, so returning here leaves nothing to release.
    if (!create || !copyServices || !copyProperty || !conformsTo || !copyEvent || !getFloatValue || !release)
        return nullptr;
    const auto client = create(nullptr);
    if (!client) return nullptr;

    std::unique_ptr<HIDTemperatureSensors> sensors(new HIDTemperatureSensors);
    sensors->copyEvent_ = copyEvent;
    sensors->getFloatValue_ = getFloatValue;
    sensors->release_ = release;
    sensors->client_ = client;
    // Matching only narrows the list and may be missing; the conformsTo test below filters the
    // services either way.
    if (const auto setMatching = lookUp<hid::ClientSetMatching>(*library, "IOHIDEventSystemClientSetMatching")) {
        setMatching(client,
                    {{"PrimaryUsagePage", std::int64_t{usagePage}}, {"PrimaryUsage", std::int64_t{temperatureUsage}}});
    }
    std::vector<hid::Object> services;
    if (copyServices(client, services)) {
        for (const auto service : services) {
            const auto product =
                conformsTo(service, usagePage, temperatureUsage) ? copyProperty(service, "Product") : std::nullopt;
            // Each copied service is either kept for the destructor to release or released here,
            // so none is released twice.
            if (product && product->asString())
                sensors->sensors_.emplace_back(*product->asString(), service);
            else
                release(service);
        }
    }
    sensors->library_ = std::move(library);
    return sensors;
}

// The body runs before the members are destroyed, so library_ still backs release_ during these
// calls.
HIDTemperatureSensors::~HIDTemperatureSensors() {
    for (const auto& [name, service] : sensors_)
        release_(service);
    release_(client_);
}

std::vector<HIDTemperatureSensors::Temperature> HIDTemperatureSensors::temperatures(
    const std::vector<std::string>& prefixes) {
    std::lock_guard lock(lock_);
    std::vector<Temperature> out;
    for (const auto& sensor : sensors_) {
        const auto& [name, service] = sensor;
        if (!prefixes.empty() && std::ranges::none_of(prefixes, [&sensor](const std::string& prefix) {
                return sensor.first.starts_with(prefix);
            }))
            continue;
        const auto event = copyEvent_(service, temperatureEvent, 0, 0);
        // A service without an event is skipped for this call only and asked again on the next.
        if (!event) continue;
        const double celsius = getFloatValue_(event, temperatureField);
        release_(event);
        if (std::isfinite(celsius)) out.push_back({name, celsius});
    }
    return out;
}

}  // namespace pellucor::kit
