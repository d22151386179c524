#pragma once

// Handing macOS's own window tiling over to us and back. The rules work over
// an abstract store so the same code runs against the system's preferences
// and against memory in tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "layout/raw_value_enum.h"

namespace pellucor {

enum class MacTilingKeyCase : std::uint8_t { edgeDrag, topEdgeDrag, optionAccelerator };

class MacTilingKey : public RawValueEnum<MacTilingKey, MacTilingKeyCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MacTilingKeyCase;
    // The raw values are the system's preferences keys.
    static constexpr auto rawValues = rawValueTable<MacTilingKeyCase>({
        {edgeDrag, "EnableTilingByEdgeDrag"},
        {topEdgeDrag, "EnableTopTilingByEdgeDrag"},
        {optionAccelerator, "EnableTilingOptionAccelerator"},
    });

    std::string_view title() const;
};

enum class MacTilingSavedValueCase : std::uint8_t { unset, on, off };

class MacTilingSavedValue : public RawValueEnum<MacTilingSavedValue, MacTilingSavedValueCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MacTilingSavedValueCase;
    static constexpr auto rawValues =
        rawValueTable<MacTilingSavedValueCase>({{unset, "unset"}, {on, "on"}, {off, "off"}});

    // What a store read: nothing is `unset`.
    static MacTilingSavedValue fromValue(std::optional<bool> value);

    std::optional<bool> value() const;
};

// Both are their raw value texts in JSON; a text that names no case fails.
void to_json(nlohmann::json& j, MacTilingKey key);
void from_json(const nlohmann::json& j, MacTilingKey& key);
void to_json(nlohmann::json& j, MacTilingSavedValue value);
void from_json(const nlohmann::json& j, MacTilingSavedValue& value);

// What the settings held before the hand-over; no table means we do not hold
// macOS tiling. A key missing from a table counts as unset.
using MacTilingSaved = std::map<MacTilingKey, MacTilingSavedValue>;

class MacTilingStore {
  public:
    virtual ~MacTilingStore() = default;
    virtual std::optional<bool> value(MacTilingKey key) = 0;
    // Nothing removes the setting.
    virtual void setValue(MacTilingKey key, std::optional<bool> value) = 0;
};

class MacTilingMemoryStore : public MacTilingStore {
  public:
    explicit MacTilingMemoryStore(std::map<MacTilingKey, bool> values = {}) : values(std::move(values)) {}

    std::optional<bool> value(MacTilingKey key) override;
    void setValue(MacTilingKey key, std::optional<bool> value) override;

    std::map<MacTilingKey, bool> values;
    // Every write counts, even one that changes nothing.
    int writes = 0;
};

namespace MacTilingHandover {

// True when the setting reads true or is unset (the system treats unset as on).
bool isOn(MacTilingKey key, MacTilingStore& store);
bool anyOn(MacTilingStore& store);
// Saves the current values unless a table is already saved, then turns every
// setting that is on off.
void handOver(MacTilingStore& store, std::optional<MacTilingSaved>& saved);
// Puts the saved values back, writing only what differs, and clears them.
// False when nothing was saved.
bool restore(MacTilingStore& store, std::optional<MacTilingSaved>& saved);

}  // namespace MacTilingHandover

}  // namespace pellucor
