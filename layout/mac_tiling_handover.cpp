#include "layout/mac_tiling_handover.h"

#include "layout/raw_value_json.h"

namespace pellucor {

namespace {

struct KeyEntry {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<KeyEntry, 3> kKeys{{
    {"EnableTilingByEdgeDrag", "Drag windows to the left or right edge"},
    {"EnableTopTilingByEdgeDrag", "Drag windows to the top edge"},
    {"EnableTilingOptionAccelerator", "Hold Option while dragging"},
}};

constexpr std::array<std::string_view, 3> kSavedRaw{"unset", "on", "off"};

}  // namespace

std::optional<MacTilingKey> MacTilingKey::fromRawValue(std::string_view raw) {
    for (MacTilingKey key : allCases())
        if (key.rawValue() == raw) return key;
    return std::nullopt;
}

const std::array<MacTilingKey, 3>& MacTilingKey::allCases() {
    static constexpr std::array<MacTilingKey, 3> cases{edgeDrag, topEdgeDrag, optionAccelerator};
    return cases;
}

std::string_view MacTilingKey::rawValue() const { return kKeys[static_cast<std::size_t>(value_)].raw; }
std::string_view MacTilingKey::title() const { return kKeys[static_cast<std::size_t>(value_)].title; }

std::optional<MacTilingSavedValue> MacTilingSavedValue::fromRawValue(std::string_view raw) {
    for (MacTilingSavedValue v : allCases())
        if (v.rawValue() == raw) return v;
    return std::nullopt;
}

const std::array<MacTilingSavedValue, 3>& MacTilingSavedValue::allCases() {
    static constexpr std::array<MacTilingSavedValue, 3> cases{unset, on, off};
    return cases;
}

MacTilingSavedValue MacTilingSavedValue::fromValue(std::optional<bool> value) {
    if (!value) return unset;
    return *value ? on : off;
}

std::string_view MacTilingSavedValue::rawValue() const { return kSavedRaw[static_cast<std::size_t>(value_)]; }

std::optional<bool> MacTilingSavedValue::value() const {
    switch (value_) {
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
    ++writes;
}

namespace MacTilingHandover {

namespace {
bool readsOn(std::optional<bool> value) { return !value || *value; }
}  // namespace

bool isOn(MacTilingKey key, MacTilingStore& store) { return readsOn(store.value(key)); }

bool anyOn(MacTilingStore& store) {
    for (MacTilingKey key : MacTilingKey::allCases())
        if (isOn(key, store)) return true;
    return false;
}

void handOver(MacTilingStore& store, std::optional<MacTilingSaved>& saved) {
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
        std::optional<bool> wanted = it == saved->end() ? std::nullopt : it->second.value();
        if (store.value(key) != wanted) store.setValue(key, wanted);
    }
    saved.reset();
    return true;
}

}  // namespace MacTilingHandover

}  // namespace pellucor
