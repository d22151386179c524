/*
 * Switches a set of window dragging settings off and later puts back what was there. handOver()
 * records the values in `saved` before it writes, and restore() writes them back and empties
 * `saved`, so a filled table means a handover is in effect. A setting can be on, off or absent,
 * and absence is kept as a state of its own throughout.
 */
#include "layout/mac_tiling_handover.h"

#include "layout/raw_value_json.h"

namespace pellucor {

namespace {

// Indexed by ordinal.
constexpr std::array<std::string_view, MacTilingKey::rawValues.size()> kKeyTitles{
    "Drag windows to the left or right edge",
    "Drag windows to the top edge",
    "Hold Option while dragging",
};

}  // namespace

std::string_view MacTilingKey::title() const { return kKeyTitles[ordinal()]; }

// The inverse of value() below; unset stands for a setting that had no stored value.
MacTilingSavedValue MacTilingSavedValue::fromValue(std::optional<bool> value) {
    if (!value) return unset;
    return *value ? on : off;
}

std::optional<bool> MacTilingSavedValue::value() const {
    switch (Value(*this)) {
        case on:
            return true;
        case off:
            return false;
        case unset:
            break;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, MacTilingKey key) { j = key.rawValue(); }
void from_json(const nlohmann::json& j, MacTilingKey& key) { key = rawValueFromJson<MacTilingKey>(j, "MacTilingKey"); }
void to_json(nlohmann::json& j, MacTilingSavedValue value) { j = value.rawValue(); }
void from_json(const nlohmann::json& j, MacTilingSavedValue& value) {
    value = rawValueFromJson<MacTilingSavedValue>(j, "MacTilingSavedValue");
}

std::optional<bool> MacTilingMemoryStore::value(MacTilingKey key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void MacTilingMemoryStore::setValue(MacTilingKey key, std::optional<bool> value) {
    if (value)
        values[key] = *value;
    else
        values.erase(key);
    // Counts each call, even one that leaves the value as it was.
    ++writes;
}

namespace MacTilingHandover {

namespace {
// An absent setting counts as on, so handOver() writes an explicit false for it.
bool readsOn(std::optional<bool> value) { return !value || *value; }
}  // namespace

bool isOn(MacTilingKey key, MacTilingStore& store) { return readsOn(store.value(key)); }

bool anyOn(MacTilingStore& store) {
    for (MacTilingKey key : MacTilingKey::allCases())
        if (isOn(key, store)) return true;
    return false;
}

void handOver(MacTilingStore& store, std::optional<MacTilingSaved>& saved) {
    // A table already there is kept: recording again after a handover would save the false values
    // written below in place of the earlier ones.
    if (!saved) {
        MacTilingSaved table;
        for (MacTilingKey key : MacTilingKey::allCases())
            table.emplace(key, MacTilingSavedValue::fromValue(store.value(key)));
        saved = std::move(table);
    }
    for (MacTilingKey key : MacTilingKey::allCases())
        if (isOn(key, store)) store.setValue(key, false);
}

bool restore(MacTilingStore& store, std::optional<MacTilingSaved>& saved) {
    if (!saved) return false;
    for (MacTilingKey key : MacTilingKey::allCases()) {
        auto it = saved->find(key);
        // A key missing from the table is treated like unset, which removes its stored value.
        std::optional<bool> wanted = it == saved->end() ? std::nullopt : it->second.value();
        // Compares optionals, so absent and false differ, and a setting that already matches is
        // not written.
        if (store.value(key) != wanted) store.setValue(key, wanted);
    }
    // Emptied last, so a second restore() does nothing and the next handOver() records afresh.
    saved.reset();
    return true;
}

}  // namespace MacTilingHandover

}  // namespace pellucor
