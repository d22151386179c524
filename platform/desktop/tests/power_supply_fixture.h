#pragma once

// The power-supply trees beside these tests, each copied from a real
// machine's /sys/class/power_supply: "charging", "full", "discharging",
// "no-battery" and "mouse" (a desktop with two wireless HID batteries).

#include <string>

namespace pellucor::platform::testing {

// The test target defines PELLUCOR_POWER_SUPPLY_FIXTURES as the folder's
// absolute path.
inline std::string powerSupplyFixture(const std::string& name) { return PELLUCOR_POWER_SUPPLY_FIXTURES "/" + name; }

}  // namespace pellucor::platform::testing
