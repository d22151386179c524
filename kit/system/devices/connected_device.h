#pragma once

// One connected accessory (earbuds, headphones, speakers, keyboards, mice,
// trackpads, controllers and other Bluetooth accessories) with its battery
// level per part; the rules that sort a device into one of 19 kinds from
// its name, category and product identifier; and the labels, symbol names
// and tones the views show. Pure values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/raw_value_enum.h"

namespace pellucor::kit {

enum class ConnectedDeviceKindCase : std::uint8_t {
    airpods,
    airpods3,
    airpods4,
    airpodsPro,
    airpodsMax,
    powerbeatsPro,
    studioBuds,
    fitPro,
    powerbeats,
    beatsHeadphones,
    earbuds,
    headphones,
    speaker,
    keyboard,
    magicMouse,
    mouse,
    trackpad,
    gameController,
    accessory,
};

class ConnectedDeviceKind : public RawValueEnum<ConnectedDeviceKind, ConnectedDeviceKindCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum ConnectedDeviceKindCase;
    static constexpr auto rawValues = rawValueTable<ConnectedDeviceKindCase>({
        {airpods, "airpods"},       {airpods3, "airpods3"},
        {airpods4, "airpods4"},     {airpodsPro, "airpodsPro"},
        {airpodsMax, "airpodsMax"}, {powerbeatsPro, "powerbeatsPro"},
        {studioBuds, "studioBuds"}, {fitPro, "fitPro"},
        {powerbeats, "powerbeats"}, {beatsHeadphones, "beatsHeadphones"},
        {earbuds, "earbuds"},       {headphones, "headphones"},
        {speaker, "speaker"},       {keyboard, "keyboard"},
        {magicMouse, "magicMouse"}, {mouse, "mouse"},
        {trackpad, "trackpad"},     {gameController, "gameController"},
        {accessory, "accessory"},
    });

    using SymbolTest = bool (*)(std::string_view name);

    std::string_view title() const;
    // `airpods4` asks `hasSymbol` each time whether the newer picture exists.
    std::string_view symbol(SymbolTest hasSymbol = platformHasSymbol) const;
    bool isEarbuds() const;
    bool isPeripheral() const;

    static ConnectedDeviceKind of(std::string_view name, const std::optional<std::string>& category,
                                  std::optional<std::int64_t> appleProductID, bool hasEarbuds);
    // A registry accessory's kind.
    static ConnectedDeviceKind peripheral(std::string_view name, const std::optional<std::string>& category);

    static bool platformHasSymbol(std::string_view name);
};

struct ConnectedDevice {
    enum class Part : std::int64_t { left = 0, right = 1, chargingCase = 2, main = 3 };
    enum class Tone { good, warning, low };

    struct Level {
        // 0 to 100; clamped when made.
        std::int64_t percent;
        bool isCharging;
        Level(std::int64_t percent, bool isCharging);
        bool operator==(const Level&) const = default;
    };

    std::string id;
    std::string name;
    ConnectedDeviceKind kind;
    std::map<Part, Level> levels;

    static std::optional<Part> partFromRawValue(std::int64_t value);
    // "L", "R", "Case"; none for the main battery.
    static std::optional<std::string_view> shortTitle(Part part);
    static Tone tone(const Level& level);
    static Tone tone(std::int64_t percent);

    bool hasBattery() const { return !levels.empty(); }
    // The one level that stands for the device: the emptier earbud, else the
    // main battery, else the case.
    std::optional<Level> worn() const;
    // In part order.
    std::vector<std::pair<Part, Level>> parts() const;
    std::optional<std::string_view> symbol(Part part) const;

    bool operator==(const ConnectedDevice& other) const {
        return id == other.id && name == other.name && kind == other.kind && levels == other.levels;
    }
};

}  // namespace pellucor::kit
