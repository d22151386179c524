// The shortcut table: the user's departures from the recommended shortcuts,
// and assignments that take the keys away from their earlier owner.

#include <unordered_set>

#include "app/core/mosaq_preferences.h"
#include "layout/stored_json.h"

namespace pellucor {

std::vector<ShortcutTarget> MosaqPreferences::allTargets() const {
    std::vector<ShortcutTarget> targets = ShortcutTarget::all();
    for (const auto& layout : layouts_)
        targets.push_back(ShortcutTarget::layout(layout.id));
    return targets;
}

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

    if (keys) {
        if (auto owner = shortcutOwner(*keys, target)) freeShortcut(*owner);
    }
    if (layoutID) {
        setLayoutShortcut(*layoutID, keys);
        return;
    }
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

void MosaqPreferences::freeShortcut(const ShortcutTarget& target) {
    if (auto id = target.layoutID()) {
        clearLayoutShortcut(*id);
        return;
    }
    shortcutOverrides_.insert_or_assign(target, std::nullopt);
    if (!target.defaultShortcut()) shortcutOverrides_.erase(target);
    notify(Setting::shortcutOverrides);
    saveShortcutOverrides();
}

void MosaqPreferences::resetShortcuts() {
    shortcutOverrides_.clear();
    defaults_.remove(Keys::shortcuts);
    notify(Setting::shortcutOverrides);

    std::unordered_set<KeyShortcut> recommended;
    for (const auto& target : ShortcutTarget::all()) {
        if (auto keys = target.defaultShortcut()) recommended.insert(*keys);
    }
    auto clashes = [&](const SavedLayout& layout) { return layout.shortcut && recommended.contains(*layout.shortcut); };
    if (std::none_of(layouts_.begin(), layouts_.end(), clashes)) return;
    for (auto& layout : layouts_) {
        if (clashes(layout)) layout.shortcut.reset();
    }
    notify(Setting::layouts);
    saveLayouts();
}

void MosaqPreferences::saveShortcutOverrides() {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [target, keys] : shortcutOverrides_) {
        object[target.rawValue()] = keys ? nlohmann::json(*keys) : nlohmann::json(nullptr);
    }
    writeJson(Keys::shortcuts, object);
}

std::optional<MosaqPreferences::ShortcutOverrides> MosaqPreferences::readShortcutOverrides(
    const std::optional<platform::Data>& data) {
    if (!data) return ShortcutOverrides{};
    const auto parsed = parseStoredJson(*data);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    ShortcutOverrides overrides;
    for (const auto& [name, value] : parsed->items()) {
        // Every value must read, even under a name we drop.
        std::optional<KeyShortcut> keys;
        if (!value.is_null()) {
            keys = KeyShortcut::fromJson(value);
            if (!keys) return std::nullopt;
        }
        if (auto target = ShortcutTarget::fromRawValue(name)) overrides.insert_or_assign(*target, keys);
    }
    return overrides;
}

}  // namespace pellucor
