/*
 * Keeps the entries under one mutex and turns each addition or removal into two kinds of news:
 * direct calls to watchers on the changing thread, and callbacks queued for notification ports.
 * Both start in tell, which gathers the recipients under the lock and calls them once it is
 * released. A port callback carries only the iterator's handle; its owner pulls the entry ids with
 * next until none is left, which arms the iterator for another callback.
 */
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
        // Ids only grow and are not reused after a removal, so walking the map in key order gives
        // the order of addition.
        id = next_++;
        // The class name is copied, not moved, because tell still needs it below.
        entries_.emplace(id, Entry{className, std::move(properties), parent});
    }
    // tell takes the same non-recursive mutex, so it has to run after the block above has released
    // it.
    tell(id, className, true);
    return id;
}

void DeviceRegistry::remove(EntryID entry) {
    // Copied out before the erase destroys the entry. It stays empty for an unknown id, and then
    // nobody is told.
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
        // The swap empties the table in one step, so a watcher told of the first removal can no
        // longer look up any of the others.
        removed.swap(entries_);
    }
    for (const auto& [id, entry] : removed)
        tell(id, entry.className, false);
}

Subscription DeviceRegistry::watch(Change change) {
    std::lock_guard lock(mutex_);
    const auto id = nextWatcher_++;
    // Shared ownership lets tell copy the pointer and call the function unlocked, even if the
    // subscription ends during the call.
    watchers_.emplace(id, std::make_shared<Change>(std::move(change)));
    return Subscription([this, id] {
        std::lock_guard lock(mutex_);
        watchers_.erase(id);
    });
}

void DeviceRegistry::tell(EntryID entry, const std::string& className, bool added) {
    std::vector<std::shared_ptr<Change>> watchers;
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, watcher] : watchers_)
            watchers.push_back(watcher);
        deliveries = noticeLocked(added ? Notification::firstMatch : Notification::terminate, className, entry);
    }
    for (const auto& watcher : watchers)
        (*watcher)(entry, className, added);
    deliver(std::move(deliveries));
}

void DeviceRegistry::setMatchingFails(bool fails) {
    std::lock_guard lock(mutex_);
    matchingFails_ = fails;
}

std::optional<std::vector<DeviceRegistry::EntryID>> DeviceRegistry::matchingServices(
    const std::string& className) const {
    std::lock_guard lock(mutex_);
    if (matchingFails_) return std::nullopt;
    // A class without entries gives an empty list, which callers can tell apart from the failed
    // match above.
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
    // A child keeps its parent's id after the parent is removed, so the id is checked against the
    // table before it is given out.
    if (found == entries_.end() || !found->second.parent || !entries_.contains(*found->second.parent))
        return std::nullopt;
    return found->second.parent;
}

std::vector<DeviceRegistry::EntryID> DeviceRegistry::children(EntryID entry) const {
    std::lock_guard lock(mutex_);
    std::vector<EntryID> out;
    for (const auto& [id, child] : entries_)
        if (child.parent == entry) out.push_back(id);
    return out;
}

void DeviceRegistry::setPath(EntryID entry, std::string path) {
    std::lock_guard lock(mutex_);
    if (auto found = entries_.find(entry); found != entries_.end()) found->second.path = std::move(path);
}

std::optional<DeviceRegistry::EntryID> DeviceRegistry::entryAtPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Entries without a path hold an empty string, so an empty query would otherwise match the
    // first of them.
    if (path.empty()) return std::nullopt;
    for (const auto& [id, entry] : entries_)
        if (entry.path == path) return id;
    return std::nullopt;
}

std::optional<DeviceRegistry::PortID> DeviceRegistry::createNotificationPort() {
    std::lock_guard lock(mutex_);
    if (notificationsFail_) return std::nullopt;
    // Ports and iterators draw from one counter, so no number stands for both a port and an
    // iterator.
    PortID port = nextHandle_++;
    ports_.emplace(port, Port{});
    return port;
}

void DeviceRegistry::setDispatchQueue(PortID port, SerialQueue& queue) {
    std::lock_guard lock(mutex_);
    if (auto found = ports_.find(port); found != ports_.end()) found->second.queue = &queue;
}

void DeviceRegistry::destroyNotificationPort(PortID port) {
    std::lock_guard lock(mutex_);
    ports_.erase(port);
}

std::optional<DeviceRegistry::IteratorID> DeviceRegistry::addMatchingNotification(PortID port, Notification type,
                                                                                  std::string className,
                                                                                  MatchingCallback callback) {
    std::lock_guard lock(mutex_);
    if (notificationsFail_ || !ports_.contains(port) || !callback) return std::nullopt;
    // Starts unarmed, even for terminate, where nothing is pending: the owner must call next until
    // it returns none before the first callback can come.
    Iterator iterator{port, type, std::move(className), std::move(callback), {}, false};
    if (type == Notification::firstMatch)
        for (const auto& [id, entry] : entries_)
            if (entry.className == iterator.className) iterator.pending.push_back(id);
    IteratorID handle = nextHandle_++;
    iterators_.emplace(handle, std::move(iterator));
    return handle;
}

std::optional<DeviceRegistry::EntryID> DeviceRegistry::next(IteratorID iterator) {
    std::lock_guard lock(mutex_);
    auto found = iterators_.find(iterator);
    if (found == iterators_.end()) return std::nullopt;
    auto& pending = found->second.pending;
    if (pending.empty()) {
        // Only reaching the end arms the iterator; taking the last pending entry does not, so the
        // owner needs one more call.
        found->second.isArmed = true;
        return std::nullopt;
    }
    EntryID entry = pending.front();
    pending.pop_front();
    return entry;
}

void DeviceRegistry::release(IteratorID iterator) {
    std::lock_guard lock(mutex_);
    iterators_.erase(iterator);
}

std::size_t DeviceRegistry::openHandles() const {
    std::lock_guard lock(mutex_);
    return ports_.size() + iterators_.size();
}

void DeviceRegistry::setNotificationsFail(bool fails) {
    std::lock_guard lock(mutex_);
    notificationsFail_ = fails;
}

// Queues the entry on each matching iterator and returns the callbacks to send; the caller holds
// the lock. For example, if entries 5 and 6 arrive at an armed iterator whose port has a queue, 5
// disarms it and yields one callback, while 6 is only queued. The owner's calls to next then give
// 5, 6 and none, and the last arms it again.
std::vector<DeviceRegistry::Delivery> DeviceRegistry::noticeLocked(Notification type, const std::string& className,
                                                                   EntryID entry) {
    std::vector<Delivery> deliveries;
    for (auto& item : iterators_) {
        const IteratorID handle = item.first;
        Iterator& iterator = item.second;
        if (iterator.type != type || iterator.className != className) continue;
        auto port = ports_.find(iterator.port);
        if (port == ports_.end()) continue;
        // Queued before the armed check, so an entry that causes no callback is still found by
        // next.
        iterator.pending.push_back(entry);
        // An iterator not yet drained already has news waiting.
        if (!iterator.isArmed || !port->second.queue) continue;
        iterator.isArmed = false;
        // Captures a copy of the callback and the handle, not the iterator, which may be released
        // before the queue runs this; next then returns none for that handle.
        deliveries.emplace_back(port->second.queue, [callback = iterator.callback, handle] { callback(handle); });
    }
    return deliveries;
}

// Outside the lock: a callback may call back into the registry.
void DeviceRegistry::deliver(std::vector<Delivery> deliveries) {
    for (auto& [queue, callback] : deliveries)
        queue->async(std::move(callback));
}

}  // namespace pellucor::platform
