#pragma once

// The temperature services of the HID event system (die, GPU and battery
// sensors on Apple silicon), found once by the vendor usage that marks a
// temperature sensor and read on request by name prefix. The event system's
// functions are looked up by name in the platform's private library; without
// them there is no sensor object.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/hid_event_system.h"
#include "platform/desktop/private_library.h"

namespace pellucor::kit {

class HIDTemperatureSensors {
  public:
    static constexpr std::uint32_t usagePage = 0xff00;
    static constexpr std::uint32_t temperatureUsage = 5;
    static constexpr std::int64_t temperatureEvent = 15;
    static constexpr std::int32_t temperatureField = 15 << 16;

    struct Temperature {
        std::string name;
        double celsius = 0;
        bool operator==(const Temperature&) const = default;
    };

    // From the platform's library (which the simulated desktop lacks).
    static std::unique_ptr<HIDTemperatureSensors> open();
    // From a library already opened; it stays loaded as long as the object.
    static std::unique_ptr<HIDTemperatureSensors> open(std::unique_ptr<platform::PrivateLibrary> library);
    ~HIDTemperatureSensors();
    HIDTemperatureSensors(const HIDTemperatureSensors&) = delete;
    HIDTemperatureSensors& operator=(const HIDTemperatureSensors&) = delete;

    // Sensors whose names start with one of the prefixes (all of them for no
    // prefix), in service order, each with a finite temperature.
    std::vector<Temperature> temperatures(const std::vector<std::string>& prefixes);

  private:
    HIDTemperatureSensors() = default;

    std::unique_ptr<platform::PrivateLibrary> library_;
    platform::hid::ServiceCopyEvent copyEvent_ = nullptr;
    platform::hid::EventGetFloatValue getFloatValue_ = nullptr;
    platform::hid::Release release_ = nullptr;
    platform::hid::Object client_ = nullptr;
    std::vector<std::pair<std::string, platform::hid::Object>> sensors_;
    std::mutex lock_;
};

}  // namespace pellucor::kit
