#include "platform/desktop/device_registry.h"

namespace pellucor::platform {

DeviceRegistry& DeviceRegistry::shared() {
    static auto* registry = new DeviceRegistry;  // never destroyed: readers may run during exit
    return *registry;
}

DeviceRegistry::EntryID DeviceRegistry::add(std::string className, PropertyDictionary properties,
                                            std::optional<EntryID> parent) {
    EntryID id = 0;
    {
        std::lock_guard lock(mutex_);
        id = next_++;
        entries_.emplace(id, Entry{className, std::move(properties), parent});
    }
    tell(id, className, true);
    return id;
}

void DeviceRegistry::remove(EntryID entry) {
    std::optional<std::string> className;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = entries_.find(entry); found != entries_.end()) {
            className = found->second.className;
            entries_.erase(found);
        }
    }
    if (className) tell(entry, *className, false);
}

void DeviceRegistry::clear() {
    std::map<EntryID, Entry> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(entries_);
    }
    for (const auto& [id, entry] : removed)
        tell(id, entry.className, false);
}

Subscription DeviceRegistry::watch(Change change) {
    std::lock_guard lock(mutex_);
    const auto id = nextWatcher_++;
    watchers_.emplace(id, std::make_shared<Change>(std::move(change)));
    return Subscription([this, id] {
        std::lock_guard lock(mutex_);
        watchers_.erase(id);
    });
}

void DeviceRegistry::tell(EntryID entry, const std::string& className, bool added) {
    std::vector<std::shared_ptr<Change>> watchers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, watcher] : watchers_)
            watchers.push_back(watcher);
    }
    for (const auto& watcher : watchers)
        (*watcher)(entry, className, added);
}

void DeviceRegistry::setMatchingFails(bool fails) {
    std::lock_guard lock(mutex_);
    matchingFails_ = fails;
}

std::optional<std::vector<DeviceRegistry::EntryID>> DeviceRegistry::matchingServices(
    const std::string& className) const {
    std::lock_guard lock(mutex_);
    if (matchingFails_) return std::nullopt;
    std::vector<EntryID> found;
    for (const auto& [id, entry] : entries_)
        if (entry.className == className) found.push_back(id);
    return found;
}

std::optional<PropertyValue> DeviceRegistry::property(EntryID entry, const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(entry);
    if (found == entries_.end()) return std::nullopt;
    auto value = found->second.properties.find(key);
    if (value == found->second.properties.end()) return std::nullopt;
    return value->second;
}

std::optional<DeviceRegistry::EntryID> DeviceRegistry::parent(EntryID entry) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(entry);
    if (found == entries_.end() || !found->second.parent || !entries_.contains(*found->second.parent))
        return std::nullopt;
    return found->second.parent;
}

}  // namespace pellucor::platform
