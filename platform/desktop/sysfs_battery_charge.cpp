/*
 * Works out one battery's percentage by trying its sysfs files from the most direct figure to the
 * coarsest, and stops at the first that gives an answer.
 */
#include "platform/desktop/sysfs_battery_charge.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {

namespace {

struct Level {
    std::string_view name;
    std::int64_t percent;
};

constexpr Level levels[] = {{"Critical", 5}, {"Low", 10}, {"Normal", 55}, {"High", 70}, {"Full", 100}};

}  // namespace

std::optional<std::int64_t> SysfsBatteryCharge::percentOfLevel(std::string_view level) {
    for (const auto& known : levels)
        if (known.name == level) return known.percent;
    return std::nullopt;
}

std::optional<std::int64_t> SysfsBatteryCharge::percent(const std::filesystem::path& supply) {
    const auto capacity = SysfsValue::integer(supply / "capacity");
    if (capacity && *capacity >= 0 && *capacity <= 100) return *capacity;
    // Energy is tried before charge, and a pair that is incomplete, negative or without a positive
    // full value is passed over. For example, 30000000 of 40000000 gives 75; a store above its
    // full value is held to 100.
    for (auto [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        const auto current = SysfsValue::integer(supply / now);
        const auto maximum = SysfsValue::integer(supply / full);
        if (!current || !maximum || *maximum <= 0 || *current < 0) continue;
        return std::lround(std::min(100.0, static_cast<double>(*current) * 100 / static_cast<double>(*maximum)));
    }
    // Reached when neither pair was usable; a negative capacity goes on to the level.
    if (capacity && *capacity > 100) return 100;
    if (const auto level = SysfsValue::text(supply / "capacity_level")) return percentOfLevel(*level);
    return std::nullopt;
}

}  // namespace pellucor::platform
