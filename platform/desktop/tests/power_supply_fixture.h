#pragma once

// The power-supply trees beside these tests, each copied from a real
// machine's /sys/class/power_supply: "charging", "full", "discharging",
// "no-battery" and "mouse" (a desktop with two wireless HID batteries).

#include <filesystem>
#include <string>

namespace pellucor::platform::testing {

inline std::string powerSupplyFixture(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "power_supply" / name).string();
}

}  // namespace pellucor::platform::testing
