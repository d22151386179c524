/*
 * Gives callers counted numbers for device registry entries, and connections to the drivers behind
 * them. A lookup asks the device registry first, then takes the mutex to record its handles, so
 * looking up the same entry twice gives two numbers, each to be released. For a driver call,
 * setUserClient ties a method to an entry, open turns a handle to that entry into a connection,
 * and callStructMethod goes through it until close. Handles, connections and user clients share
 * one mutex.
 */
#include "platform/desktop/io_registry.h"

#include <algorithm>
#include <atomic>

#include "platform/desktop/sysfs_device_tree.h"
#include "platform/desktop/system_management_controller.h"

namespace pellucor::platform {

IORegistry& IORegistry::shared() {
    // Never destroyed: readers may run during exit.
    static auto* registry = [] {
        auto* made = new IORegistry(DeviceRegistry::shared());
        // The drivers go in before the static is set, so no caller gets the registry without them;
        // threads that arrive meanwhile wait for the initializer.
        SystemManagementController::installMachine(*made);
        SysfsDeviceTree::addProcessors(made->entries(), "/");
        return made;
    }();
    return *registry;
}

// The caller must hold mutex_, since this changes next_ and objects_ without locking. Connections
// draw on the same counter, which starts at 1 because 0 means none.
IORegistry::Object IORegistry::hand(DeviceRegistry::EntryID entry) {
    const Object object = next_++;
    objects_[object] = {entry, 1};
    return object;
}

IORegistry::Object IORegistry::matchingService(const std::string& className) {
    const auto found = entries_.matchingServices(className);
    std::lock_guard lock(mutex_);
    // A registry that cannot be asked and a class without entries both give 0 here;
    // matchingServices tells them apart.
    return found && !found->empty() ? hand(found->front()) : 0;
}

std::optional<std::vector<IORegistry::Object>> IORegistry::matchingServices(const std::string& className) {
    const auto found = entries_.matchingServices(className);
    if (!found) return std::nullopt;
    std::lock_guard lock(mutex_);
    std::vector<Object> out;
    for (const auto entry : *found)
        out.push_back(hand(entry));
    return out;
}

std::optional<DeviceRegistry::EntryID> IORegistry::entryID(Object object) const {
    std::lock_guard lock(mutex_);
    const auto found = objects_.find(object);
    if (found == objects_.end()) return std::nullopt;
    return found->second.entry;
}

std::optional<PropertyValue> IORegistry::property(Object object, const std::string& key) const {
    const auto entry = entryID(object);
    return entry ? entries_.property(*entry, key) : std::nullopt;
}

IORegistry::Object IORegistry::parent(Object object) {
    // entryID takes mutex_ itself, so it must run before the lock below: the mutex is not
    // recursive.
    const auto entry = entryID(object);
    const auto up = entry ? entries_.parent(*entry) : std::nullopt;
    std::lock_guard lock(mutex_);
    return up ? hand(*up) : 0;
}

IORegistry::Object IORegistry::entryFromPath(const std::string& path) {
    const auto entry = entries_.entryAtPath(path);
    std::lock_guard lock(mutex_);
    return entry ? hand(*entry) : 0;
}

std::optional<std::vector<IORegistry::Object>> IORegistry::children(Object object, const std::string& plane) {
    const auto entry = entryID(object);
    if (!entry || (plane != "IODeviceTree" && plane != "IOService")) return std::nullopt;
    const auto below = entries_.children(*entry);
    std::lock_guard lock(mutex_);
    std::vector<Object> out;
    for (const auto child : below)
        out.push_back(hand(child));
    return out;
}

void IORegistry::retain(Object object) {
    std::lock_guard lock(mutex_);
    if (const auto found = objects_.find(object); found != objects_.end()) ++found->second.count;
}

void IORegistry::release(Object object) {
    std::lock_guard lock(mutex_);
    const auto found = objects_.find(object);
    // An unknown number is ignored. A handle retained once has a count of 2 and goes with the
    // second release.
    if (found != objects_.end() && --found->second.count == 0) objects_.erase(found);
}

IORegistry::MatchingNotification IORegistry::addMatchingNotification(const std::string& className,
                                                                     Notification notification, SerialQueue& queue,
                                                                     Matched matched) {
    MatchingNotification out;
    const bool arrivals = notification == Notification::firstMatch;
    // Shared by the registry's watch, the queued tasks and the subscription, so it lasts as long
    // as the last of them. The flag is atomic because it may be set on one thread while a task on
    // the queue reads it.
    struct Watch {
        Matched matched;
        std::atomic<bool> stopped = false;
    };
    auto watch = std::make_shared<Watch>();
    watch->matched = std::move(matched);
    // Armed before the existing entries are taken, so that none slips
    // between (one added meanwhile may come both ways).
    auto changes = std::make_shared<Subscription>(
        entries_.watch([this, className, arrivals, watch, &queue](DeviceRegistry::EntryID entry,
                                                                  const std::string& changed, bool added) {
            // With firstMatch, arrivals is true and only added entries get through; with
            // terminate, only removed ones do.
            if (changed != className || added != arrivals) return;
            Object object = 0;
            {
                std::lock_guard lock(mutex_);
                // Handed out when the change happens, so it counts as outstanding even while its
                // task waits in the queue.
                object = hand(entry);
            }
            queue.async([this, watch, object] {
                // After the watch has ended no callback will release this handle, so the task does
                // it.
                if (watch->stopped)
                    release(object);
                else
                    watch->matched({object});
            });
        }));
    out.subscription = Subscription([changes, watch] {
        // Tasks already queued check this flag when they run, so they too stop calling back.
        watch->stopped = true;
        changes->cancel();
    });
    // A terminate watch leaves this list empty, and a registry that cannot be asked counts as
    // having no entries.
    if (arrivals) out.existing = matchingServices(className).value_or(std::vector<Object>{});
    return out;
}

void IORegistry::setUserClient(DeviceRegistry::EntryID entry, StructMethod method) {
    std::lock_guard lock(mutex_);
    userClients_[entry] = std::move(method);
}

IORegistry::Connection IORegistry::open(Object service, std::uint32_t type) {
    std::lock_guard lock(mutex_);
    const auto found = objects_.find(service);
    if (type != 0 || found == objects_.end() || !userClients_.contains(found->second.entry)) return 0;
    const Connection connection = next_++;
    // The connection keeps the entry and not the handle, so it outlives the release of the service
    // object.
    connections_[connection] = found->second.entry;
    return connection;
}

std::int32_t IORegistry::callStructMethod(Connection connection, std::uint32_t selector,
                                          std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                          std::size_t& outputSize) {
    // A copy, so that setUserClient can replace the method while this call is running.
    StructMethod method;
    {
        std::lock_guard lock(mutex_);
        const auto found = connections_.find(connection);
        if (found == connections_.end()) return error;
        const auto client = userClients_.find(found->second);
        if (client == userClients_.end()) return notFound;
        method = client->second;
    }
    // The driver runs outside the registry's lock: it may take its own.
    std::vector<std::uint8_t> answer(std::min(outputSize, output.size()));
    const auto result = method(selector, input, answer);
    if (result != success) return result;
    // The driver may have resized its answer. If it grew to 40 bytes for a 32-byte span, 32 are
    // copied and reported; if it shrank to 8, outputSize becomes 8. A failed call leaves both
    // output and size untouched.
    outputSize = std::min(answer.size(), output.size());
    std::copy_n(answer.begin(), outputSize, output.begin());
    return success;
}

void IORegistry::close(Connection connection) {
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
}

std::size_t IORegistry::outstanding() const {
    std::lock_guard lock(mutex_);
    std::size_t count = connections_.size();
    // Adds up references rather than handles, so one retained once counts as 2.
    for (const auto& [object, handle] : objects_)
        count += handle.count;
    return count;
}

}  // namespace pellucor::platform
