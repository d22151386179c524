#pragma once

// The power-supply trees beside these tests, each copied from a real
// machine's /sys/class/power_supply: "charging", "full", "discharging",
// "no-battery" and "mouse" (a desktop with two wireless HID batteries); and
// "two-batteries", a two-pack laptop on mains as its kernel lists one (BAT0
// at 45 of 50 Wh charging at 10 W, BAT1 at 2 of 20 Wh discharging).

#include <string>

namespace pellucor::platform::testing {

// The test target defines PELLUCOR_POWER_SUPPLY_FIXTURES as the folder's
// absolute path.
inline std::string powerSupplyFixture(const std::string& name) { return PELLUCOR_POWER_SUPPLY_FIXTURES "/" + name; }

}  // namespace pellucor::platform::testing
