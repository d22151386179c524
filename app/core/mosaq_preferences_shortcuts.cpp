// The shortcut table: the user's departures from the recommended shortcuts,
// and assignments that take the keys away from their earlier owner.

#include <unordered_set>

#include "app/core/mosaq_preferences.h"
#include "layout/stored_json.h"

namespace pellucor {

// The fixed targets come first, then the layouts in list order. shortcutOwner searches in this
// order.
std::vector<ShortcutTarget> MosaqPreferences::allTargets() const {
    std::vector<ShortcutTarget> targets = ShortcutTarget::all();
    for (const auto& layout : layouts_)
        targets.push_back(ShortcutTarget::layout(layout.id));
    return targets;
}

// An override has three states: no entry means the recommended keys, an entry with keys means
// those keys, and an entry without keys means the user removed the shortcut. The last is returned
// as it is and must not fall through to the default.
std::optional<KeyShortcut> MosaqPreferences::shortcut(const ShortcutTarget& target) const {
    if (auto id = target.layoutID()) {
        const SavedLayout* layout = findLayout(*id);
        return layout ? layout->shortcut : std::nullopt;
    }
    if (auto entry = shortcutOverrides_.find(target); entry != shortcutOverrides_.end()) return entry->second;
    return target.defaultShortcut();
}

std::optional<KeyShortcut> MosaqPreferences::actionShortcut(WindowAction action) const {
    return shortcut(ShortcutTarget(action));
}

// Layouts have no recommended keys, so for them the default is to have none. For other targets
// even an entry without keys counts as a departure.
bool MosaqPreferences::usesDefaultShortcut(const ShortcutTarget& target) const {
    if (auto id = target.layoutID()) {
        const SavedLayout* layout = findLayout(*id);
        return !layout || !layout->shortcut;
    }
    return !shortcutOverrides_.contains(target);
}

std::unordered_map<ShortcutTarget, KeyShortcut> MosaqPreferences::effectiveHotKeys() const {
    std::unordered_map<ShortcutTarget, KeyShortcut> keys;
    for (const auto& target : allTargets()) {
        if (auto keysOfTarget = shortcut(target)) keys.try_emplace(target, *keysOfTarget);
    }
    return keys;
}

// The excluded target is skipped so that giving a target the keys it already has does not report
// it as its own rival.
std::optional<ShortcutTarget> MosaqPreferences::shortcutOwner(const KeyShortcut& keys,
                                                              const ShortcutTarget& excluded) const {
    for (const auto& target : allTargets()) {
        if (target == excluded) continue;
        if (shortcut(target) == keys) return target;
    }
    return std::nullopt;
}

void MosaqPreferences::setShortcut(const std::optional<KeyShortcut>& keys, const ShortcutTarget& target) {
    const auto layoutID = target.layoutID();
    // A layout that is gone can take nothing, so its would-be keys stay
    // with their owner.
    if (layoutID && !findLayout(*layoutID)) return;

    // The earlier owner lets go before the new one is stored, so the two never hold the same keys.
    // Freeing notifies and saves by itself, which means one assignment can cause two rounds of
    // both.
    if (keys) {
        if (auto owner = shortcutOwner(*keys, target)) freeShortcut(*owner);
    }
    // A layout's keys live in the layout itself and are saved with the list, not in the override
    // table.
    if (layoutID) {
        setLayoutShortcut(*layoutID, keys);
        return;
    }
    unreadableShortcuts_.erase(target.rawValue());  // the user's choice replaces whatever was stored
    // Only departures are kept. If K is recommended, choosing K erases the entry, choosing J
    // stores J, and choosing none stores an empty entry; with nothing recommended, choosing none
    // erases it.
    const auto recommended = target.defaultShortcut();
    if (keys) {
        if (recommended == keys) {
            shortcutOverrides_.erase(target);
        } else {
            shortcutOverrides_.insert_or_assign(target, keys);
        }
    } else if (!recommended) {
        shortcutOverrides_.erase(target);
    } else {
        shortcutOverrides_.insert_or_assign(target, std::nullopt);
    }
    notify(Setting::shortcutOverrides);
    saveShortcutOverrides();
}

// Ends in the same state as setShortcut without keys: the empty entry holds back the recommended
// shortcut, and is dropped again where there is none to hold back.
void MosaqPreferences::freeShortcut(const ShortcutTarget& target) {
    if (auto id = target.layoutID()) {
        clearLayoutShortcut(*id);
        return;
    }
    unreadableShortcuts_.erase(target.rawValue());
    shortcutOverrides_.insert_or_assign(target, std::nullopt);
    if (!target.defaultShortcut()) shortcutOverrides_.erase(target);
    notify(Setting::shortcutOverrides);
    saveShortcutOverrides();
}

void MosaqPreferences::resetShortcuts() {
    // Whatever did not read goes too: the user asked for the recommended set.
    shortcutOverrides_.clear();
    unreadableShortcuts_ = nlohmann::json::object();
    store(Keys::shortcuts, std::nullopt);
    notify(Setting::shortcutOverrides);

    // A layout may have taken recommended keys from an action. Clearing the overrides gives the
    // action those keys back, so the layout has to lose them or both would own them.
    std::unordered_set<KeyShortcut> recommended;
    for (const auto& target : ShortcutTarget::all()) {
        if (auto keys = target.defaultShortcut()) recommended.insert(*keys);
    }
    auto clashes = [&](const SavedLayout& layout) { return layout.shortcut && recommended.contains(*layout.shortcut); };
    // Without a clash the layouts are neither announced nor written.
    if (std::none_of(layouts_.begin(), layouts_.end(), clashes)) return;
    for (auto& layout : layouts_) {
        if (clashes(layout)) layout.shortcut.reset();
    }
    notify(Setting::layouts);
    saveLayouts();
}

// Starts from the entries that did not read, so they survive each save; an override with the same
// name replaces its entry.
void MosaqPreferences::saveShortcutOverrides() {
    nlohmann::json object = unreadableShortcuts_;
    for (const auto& [target, keys] : shortcutOverrides_) {
        // A removed shortcut is written as null, which readShortcutOverrides turns back into an
        // entry without keys.
        object[target.rawValue()] = keys ? nlohmann::json(*keys) : nlohmann::json(nullptr);
    }
    writeJson(Keys::shortcuts, object);
}

void MosaqPreferences::readShortcuts() {
    auto stored = defaults_.object(Keys::shortcuts);
    if (!stored) return;
    auto table = stored->asData() ? readShortcutOverrides(*stored->asData()) : std::nullopt;
    if (!table) return keepUnreadable(Keys::shortcuts, std::move(*stored));
    shortcutOverrides_ = std::move(table->overrides);
    unreadableShortcuts_ = std::move(table->unreadable);
}

// No data gives an empty table, while data that is not a JSON object gives nothing, and
// readShortcuts then keeps the stored value as unreadable.
std::optional<MosaqPreferences::StoredShortcuts> MosaqPreferences::readShortcutOverrides(
    const std::optional<platform::Data>& data) {
    if (!data) return StoredShortcuts{};
    auto parsed = parseStoredJson(*data);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    // Entry by entry: one that does not read costs only itself.
    StoredShortcuts table;
    for (auto& [name, value] : parsed->items()) {
        auto target = ShortcutTarget::fromRawValue(name);
        std::optional<KeyShortcut> keys = value.is_null() ? std::nullopt : KeyShortcut::fromJson(value);
        // Keys are empty both for null and for a value that failed to read, so null is tested
        // separately: null is a removed shortcut, a failed value is kept aside. An unknown target
        // name is kept aside too.
        if (target && (value.is_null() || keys)) {
            table.overrides.insert_or_assign(*target, keys);
        } else {
            table.unreadable[name] = std::move(value);
        }
    }
    return table;
}

}  // namespace pellucor
