#pragma once

// The simulated Mac's system management controller: sensor and fan values
// under four-character keys, answered through its user client's 80-byte
// records (command 9 describes a key, command 5 reads it). Linux has no such
// controller; the machine's one is made from the hardware monitors under
// /sys/class/hwmon (processor, graphics and battery temperatures, fans),
// read afresh on every request, and is absent where the machine shows none.
// Tests make their own with fixed or failing keys. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/io_registry.h"

namespace pellucor::platform {

class SystemManagementController {
  public:
    static constexpr const char* className = "AppleSMC";
    static constexpr std::uint32_t structSelector = 2;
    static constexpr std::size_t recordSize = 80;
    static constexpr std::uint8_t describeCommand = 9;
    static constexpr std::uint8_t readCommand = 5;
    static constexpr std::uint8_t unknownKey = 0x84;
    // Where a record keeps its fields (four-byte fields in little-endian order).
    static constexpr std::size_t keyAt = 0, sizeAt = 28, typeAt = 32, resultAt = 40, commandAt = 42, dataAt = 48;

    static std::uint32_t field(std::span<const std::uint8_t> record, std::size_t at);
    static void setField(std::span<std::uint8_t> record, std::size_t at, std::uint32_t value);

    // The key's bytes now, or none when its sensor cannot be read.
    using Reading = std::function<std::optional<std::vector<std::uint8_t>>()>;

    // A key's text as one number, first character in the top byte.
    static std::uint32_t code(const std::string& key);

    // A key whose description gives `size` (which may be out of range, as a
    // damaged controller's would).
    void set(const std::string& key, const std::string& type, std::size_t size, Reading reading);
    void set(const std::string& key, const std::string& type, std::vector<std::uint8_t> bytes);
    void remove(const std::string& key);
    // Makes every exchange fail at the call, as a controller gone away.
    void setFailing(bool failing);

    // The user client's structure method.
    std::int32_t call(std::uint32_t selector, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output);
    std::size_t exchanges() const;

    // Adds the controller's entry with this as its user client.
    static DeviceRegistry::EntryID install(const std::shared_ptr<SystemManagementController>& controller,
                                           IORegistry& registry);
    // The keys the hardware monitors give, below `root` (a machine's root,
    // holding sys/class/hwmon) or in it (a folder holding hwmon0, hwmon1…,
    // the batteries' temperatures then taken from power_supply beside it);
    // none when they give no key at all.
    static std::shared_ptr<SystemManagementController> fromHardwareMonitors(const std::filesystem::path& root);
    static void installMachine(IORegistry& registry);

    // Value encodings: big-endian fixed point with 8 and 2 fraction bits, a
    // little-endian float, an unsigned byte.
    static std::vector<std::uint8_t> sp78(double value);
    static std::vector<std::uint8_t> fpe2(double value);
    static std::vector<std::uint8_t> flt(double value);
    static std::vector<std::uint8_t> ui8(std::uint8_t value) { return {value}; }

  private:
    struct Key {
        std::uint32_t type = 0;
        std::size_t size = 0;
        Reading reading;
    };
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Key> keys_;
    std::size_t exchanges_ = 0;
    bool failing_ = false;
};

}  // namespace pellucor::platform
