#pragma once

// The simulated Mac's device registry, as far as its readers need it:
// entries of a class, each with properties and a parent entry in the service
// plane. Accessories connect and disconnect as entries are added and
// removed; notification ports tell their owners of arrivals and departures
// of a class on a queue of the owner's choosing. Safe from any thread;
// readers run on their own queues.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/property_value.h"
#include "platform/foundation/published.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

class DeviceRegistry {
  public:
    using EntryID = std::uint64_t;
    using PortID = std::uint32_t;
    using IteratorID = std::uint32_t;
    enum class Notification { firstMatch, terminate };
    // Runs on the port's queue with the iterator that has news.
    using MatchingCallback = std::function<void(IteratorID)>;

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
    // The entries whose parent is `entry`, in the order they were added.
    std::vector<EntryID> children(EntryID entry) const;
    // A path in the device tree ("IODeviceTree:/cpus") names an entry.
    void setPath(EntryID entry, std::string path);
    std::optional<EntryID> entryAtPath(const std::string& path) const;

    // Runs after each entry is added (`added`) or removed, on the thread that
    // changed the registry and outside its lock, until the subscription ends.
    using Change = std::function<void(EntryID entry, const std::string& className, bool added)>;
    Subscription watch(Change change);

    // A port for arrival and departure notices; none when the registry
    // cannot make one. Its callbacks are dropped until it has a queue, which
    // must outlive it.
    std::optional<PortID> createNotificationPort();
    void setDispatchQueue(PortID port, SerialQueue& queue);
    // Its iterators stay until released; they hear nothing more.
    void destroyNotificationPort(PortID port);
    // Hears entries of `className` that arrive (first match) or leave
    // (terminate). A first-match iterator starts with the entries present
    // now. An iterator calls back only once drained to its end with `next`,
    // and then once for each later burst until drained again.
    std::optional<IteratorID> addMatchingNotification(PortID port, Notification type, std::string className,
                                                      MatchingCallback callback);
    // The iterator's next entry; none at its end, which arms it again.
    std::optional<EntryID> next(IteratorID iterator);
    void release(IteratorID iterator);
    // Ports and iterators not yet destroyed or released.
    std::size_t openHandles() const;
    // Makes every port and matching notification fail, as a registry that
    // cannot be watched.
    void setNotificationsFail(bool fails);

  private:
    void tell(EntryID entry, const std::string& className, bool added);

    struct Entry {
        std::string className;
        PropertyDictionary properties;
        std::optional<EntryID> parent;
        std::string path;
    };
    struct Port {
        SerialQueue* queue = nullptr;
    };
    struct Iterator {
        PortID port;
        Notification type;
        std::string className;
        MatchingCallback callback;
        std::deque<EntryID> pending;
        bool isArmed = false;
    };
    using Delivery = std::pair<SerialQueue*, std::function<void()>>;
    // The deliveries that an arrival or departure of `className` makes.
    std::vector<Delivery> noticeLocked(Notification type, const std::string& className, EntryID entry);
    static void deliver(std::vector<Delivery> deliveries);

    mutable std::mutex mutex_;
    std::map<EntryID, Entry> entries_;
    EntryID next_ = 1;
    bool matchingFails_ = false;
    std::map<std::uint64_t, std::shared_ptr<Change>> watchers_;
    std::uint64_t nextWatcher_ = 1;
    std::map<PortID, Port> ports_;
    std::map<IteratorID, Iterator> iterators_;
    std::uint32_t nextHandle_ = 1;
    bool notificationsFail_ = false;
};

}  // namespace pellucor::platform
