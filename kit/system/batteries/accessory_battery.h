#pragma once

// The battery of one accessory of the Mac (earbuds and their case,
// headphones, mice, keyboards, trackpads, controllers, speakers), one part
// per battery-bearing piece; the rule that sorts an accessory into a kind
// from its name, category and pieces; and the labels and symbol names the
// views show. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class AccessoryBatteryKindCase : std::uint8_t {
    airpods,
    airpodsPro,
    airpodsMax,
    earbuds,
    headphones,
    magicMouse,
    mouse,
    magicKeyboard,
    keyboard,
    magicTrackpad,
    gameController,
    speaker,
    other,
};

class AccessoryBatteryKind : public RawValueEnum<AccessoryBatteryKind, AccessoryBatteryKindCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum AccessoryBatteryKindCase;
    static constexpr auto rawValues = rawValueTable<AccessoryBatteryKindCase>({
        {airpods, "airpods"},
        {airpodsPro, "airpodsPro"},
        {airpodsMax, "airpodsMax"},
        {earbuds, "earbuds"},
        {headphones, "headphones"},
        {magicMouse, "magicMouse"},
        {mouse, "mouse"},
        {magicKeyboard, "magicKeyboard"},
        {keyboard, "keyboard"},
        {magicTrackpad, "magicTrackpad"},
        {gameController, "gameController"},
        {speaker, "speaker"},
        {other, "other"},
    });

    std::string_view title() const;
    std::string_view symbol() const;

    // `hasEarbuds`: the accessory reports a left or right piece.
    static AccessoryBatteryKind of(std::string_view name, const std::optional<std::string>& category, bool hasEarbuds);
};

struct AccessoryBattery {
    struct Part {
        enum class Role : std::int64_t { left = 0, right = 1, chargingCase = 2, main = 3 };

        Role role;
        // 0 to 100; clamped when made.
        std::int64_t percent;
        bool isCharging;

        Part(Role role, std::int64_t percent, bool isCharging);
        static std::optional<Role> roleFromRawValue(std::int64_t value);
        // "Left", "Right", "Case"; none for the main battery.
        static std::optional<std::string_view> title(Role role);

        bool operator==(const Part&) const = default;
    };

    std::string id;
    std::string name;
    AccessoryBatteryKind kind;
    // In role order, whatever order they were given in.
    std::vector<Part> parts;

    AccessoryBattery(std::string id, std::string name, AccessoryBatteryKind kind, std::vector<Part> parts);

    std::string_view symbol() const { return kind.symbol(); }
    // The one part that stands for the whole accessory: the emptier earbud,
    // else the main battery, else the first part.
    std::optional<Part> headline() const;
    std::vector<Part> earbuds() const;
    std::optional<Part> chargingCase() const;

    bool operator==(const AccessoryBattery& other) const {
        return id == other.id && name == other.name && kind == other.kind && parts == other.parts;
    }
};

// The symbol of one piece of an accessory of `kind`.
std::string_view accessoryPartSymbol(AccessoryBatteryKind kind, AccessoryBattery::Part::Role role);

}  // namespace pellucor::kit
