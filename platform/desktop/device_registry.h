#pragma once

// The simulated Mac's device registry, as far as its readers need it:
// entries of a class, each with properties and a parent entry in the service
// plane. Accessories connect and disconnect as entries are added and
// removed. Safe from any thread; readers run on their own queues.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"
#include "platform/foundation/published.h"

namespace pellucor::platform {

class DeviceRegistry {
  public:
    using EntryID = std::uint64_t;

    static DeviceRegistry& shared();

    DeviceRegistry() = default;
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    EntryID add(std::string className, PropertyDictionary properties, std::optional<EntryID> parent = std::nullopt);
    void remove(EntryID entry);
    // Removes every entry.
    void clear();
    // Makes every match fail (none), as a registry that cannot be asked.
    void setMatchingFails(bool fails);

    // The entries of a class in the order they were added; none when the
    // match fails.
    std::optional<std::vector<EntryID>> matchingServices(const std::string& className) const;
    std::optional<PropertyValue> property(EntryID entry, const std::string& key) const;
    std::optional<EntryID> parent(EntryID entry) const;

    // Runs after each entry is added (`added`) or removed, on the thread that
    // changed the registry and outside its lock, until the subscription ends.
    using Change = std::function<void(EntryID entry, const std::string& className, bool added)>;
    Subscription watch(Change change);

  private:
    void tell(EntryID entry, const std::string& className, bool added);

    struct Entry {
        std::string className;
        PropertyDictionary properties;
        std::optional<EntryID> parent;
    };
    mutable std::mutex mutex_;
    std::map<EntryID, Entry> entries_;
    EntryID next_ = 1;
    bool matchingFails_ = false;
    std::map<std::uint64_t, std::shared_ptr<Change>> watchers_;
    std::uint64_t nextWatcher_ = 1;
};

}  // namespace pellucor::platform
