#include "platform/desktop/device_registry.h"

namespace pellucor::platform {

DeviceRegistry& DeviceRegistry::shared() {
    static auto* registry = new DeviceRegistry;  // never destroyed: readers may run during exit
    return *registry;
}

DeviceRegistry::EntryID DeviceRegistry::add(std::string className, PropertyDictionary properties,
                                            std::optional<EntryID> parent) {
    std::lock_guard lock(mutex_);
    EntryID id = next_++;
    entries_.emplace(id, Entry{std::move(className), std::move(properties), parent});
    return id;
}

void DeviceRegistry::remove(EntryID entry) {
    std::lock_guard lock(mutex_);
    entries_.erase(entry);
}

void DeviceRegistry::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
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
