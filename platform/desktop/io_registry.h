#pragma once

// The simulated Mac's I/O registry as its drivers' readers reach it: counted
// handles to the device registry's entries (each handed out one to release),
// matching by class, properties, parents, entry identifiers, and the user
// clients of drivers that answer structure calls. The count of handles still
// held lets tests see that every road releases what it took. Safe from any
// thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/device_registry.h"
#include "platform/foundation/serial_queue.h"

namespace pellucor::platform {

class IORegistry {
  public:
    // 0 is no object and no connection.
    using Object = std::uint32_t;
    using Connection = std::uint32_t;
    // A driver's structure method: the selector, the input record and the
    // output buffer at its capacity, which the driver may shorten; 0 is
    // success.
    using StructMethod = std::function<std::int32_t(std::uint32_t selector, std::span<const std::uint8_t> input,
                                                    std::vector<std::uint8_t>& output)>;

    static constexpr std::int32_t success = 0;
    static constexpr std::int32_t error = static_cast<std::int32_t>(0xe00002bc);  // a general failure
    static constexpr std::int32_t notFound = static_cast<std::int32_t>(0xe00002f0);

    // Over the shared device registry, with this machine's own drivers (its
    // system management controller) in it.
    static IORegistry& shared();
    explicit IORegistry(DeviceRegistry& entries) : entries_(entries) {}
    IORegistry(const IORegistry&) = delete;
    IORegistry& operator=(const IORegistry&) = delete;

    DeviceRegistry& entries() { return entries_; }

    // The first entry of the class, or 0.
    Object matchingService(const std::string& className);
    // None when the registry cannot be asked.
    std::optional<std::vector<Object>> matchingServices(const std::string& className);
    std::optional<DeviceRegistry::EntryID> entryID(Object object) const;
    std::optional<PropertyValue> property(Object object, const std::string& key) const;
    // In the service plane; 0 at the root.
    Object parent(Object object);
    // The entry at a device-tree path ("IODeviceTree:/cpus"), or 0.
    Object entryFromPath(const std::string& path);
    // The entry's children in a plane ("IODeviceTree" or "IOService": one
    // tree here), each an object to release; none for an object unknown.
    std::optional<std::vector<Object>> children(Object object, const std::string& plane);
    void retain(Object object);
    void release(Object object);

    // Entries of a class as they come (first match) or go (terminate). The
    // entries that already match come back at once, for the caller to
    // release as it arms its watch; later ones go to `matched` on `queue`,
    // each an object the callback releases. Ending the subscription (before
    // the queue ends) stops them.
    enum class Notification { firstMatch, terminate };
    using Matched = std::function<void(std::vector<Object> objects)>;
    struct MatchingNotification {
        std::vector<Object> existing;
        Subscription subscription;
    };
    MatchingNotification addMatchingNotification(const std::string& className, Notification notification,
                                                 SerialQueue& queue, Matched matched);

    // A driver's user client, for the entry it serves.
    void setUserClient(DeviceRegistry::EntryID entry, StructMethod method);
    // 0 when the entry has no user client of that type (only type 0 exists).
    Connection open(Object service, std::uint32_t type);
    std::int32_t callStructMethod(Connection connection, std::uint32_t selector, std::span<const std::uint8_t> input,
                                  std::span<std::uint8_t> output, std::size_t& outputSize);
    void close(Connection connection);

    // Objects and connections handed out and not yet released or closed.
    std::size_t outstanding() const;

  private:
    Object hand(DeviceRegistry::EntryID entry);

    DeviceRegistry& entries_;
    mutable std::mutex mutex_;
    struct Handle {
        DeviceRegistry::EntryID entry = 0;
        std::size_t count = 0;
    };
    std::map<Object, Handle> objects_;
    std::map<Connection, DeviceRegistry::EntryID> connections_;
    std::map<DeviceRegistry::EntryID, StructMethod> userClients_;
    std::uint32_t next_ = 1;
};

}  // namespace pellucor::platform
