/*
 * Answers fixed-size request records by looking a four-character key up in a map and running the
 * reading stored with it. A reading made from a hardware monitor holds a file path, a divisor and
 * an encoder, so the build settles the keys while values are fetched per request. The mutex guards
 * the map, the failure flag and the counter, but not the readings, which run after it is released.
 * A failed exchange shows in the return value, a problem with a key or command in the record's
 * result byte.
 */
#include "platform/desktop/system_management_controller.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {
namespace {

// What is left of a record behind the data offset: 80 - 48 = 32 bytes.
constexpr std::size_t dataCapacity = 32;
constexpr std::uint8_t badCommand = 0x86, readFailed = 0x85;

// The cast wraps modulo 65536, which keeps a negative value's two's complement: -256 becomes ff
// 00.
std::vector<std::uint8_t> bigEndian16(long value) {
    const auto raw = static_cast<std::uint16_t>(value);
    return {static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw & 0xff)};
}

std::string firstLine(const std::filesystem::path& file) { return SysfsValue::text(file).value_or(""); }

// Every look at an outside path takes its error: a link loop or a folder
// that cannot be read is an absent file, never an exception.
bool present(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// The entries of a folder, none when it cannot be read.
template <typename Each>
void forEachEntry(const std::filesystem::path& folder, Each each) {
    std::error_code error;
    for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
        each(at->path());
}

// The numbered inputs of a monitor ("temp3_input" is 3), in order.
std::vector<int> inputs(const std::filesystem::path& folder, const std::string& kind) {
    std::vector<int> out;
    forEachEntry(folder, [&](const std::filesystem::path& entry) {
        const auto name = entry.filename().string();
        if (!name.starts_with(kind) || !name.ends_with("_input")) return;
        int number = 0;
        // The 6 is the length of "_input": for "temp3_input", 11 - 4 - 6 leaves one character,
        // "3".
        const auto digits = std::string_view(name).substr(kind.size(), name.size() - kind.size() - 6);
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (failed == std::errc() && end == digits.data() + digits.size()) out.push_back(number);
    });
    std::ranges::sort(out);
    return out;
}

std::vector<std::filesystem::path> sortedFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    forEachEntry(folder, [&](const std::filesystem::path& entry) { out.push_back(entry); });
    // Folder order is unspecified, and this order decides which monitor gives a key first and how
    // fans are numbered. It compares text: hwmon10 comes before hwmon2.
    std::ranges::sort(out);
    return out;
}

// A reading below `least` is none.
SystemManagementController::Reading scaled(std::filesystem::path file, double divisor,
                                           std::vector<std::uint8_t> (*encode)(double),
                                           double least = -std::numeric_limits<double>::infinity()) {
    // The file is read at each call, not here. With divisor 1000 and `sp78`, a file holding 45500
    // gives 45.5, encoded as 2d 80.
    return [file = std::move(file), divisor, encode, least]() -> std::optional<std::vector<std::uint8_t>> {
        const auto value = SysfsValue::integer(file);
        if (!value || static_cast<double>(*value) / divisor < least) return std::nullopt;
        return encode(static_cast<double>(*value) / divisor);
    };
}

const char* const processorMonitors[] = {"coretemp", "k10temp", "zenpower", "cpu_thermal"};
const char* const graphicsMonitors[] = {"amdgpu", "radeon", "nouveau", "i915", "xe"};
// A fan's index takes one character of its four-character key, so the digits 0 to 9 allow ten.
constexpr int fanLimit = 10;

}  // namespace

// Needs four bytes from `at` and does not check for them; `call` tests the record sizes first.
// Each byte is widened before its shift, so the top one cannot land in an int's sign bit.
std::uint32_t SystemManagementController::field(std::span<const std::uint8_t> record, std::size_t at) {
    return std::uint32_t{record[at]} | std::uint32_t{record[at + 1]} << 8 | std::uint32_t{record[at + 2]} << 16 |
           std::uint32_t{record[at + 3]} << 24;
}

void SystemManagementController::setField(std::span<std::uint8_t> record, std::size_t at, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index)
        record[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// "TC0D" gives 0x54433044. A shorter key is filled with zero bytes, and characters past the fourth
// are ignored. The cast keeps a char with its top bit set from spreading its sign over the upper
// bytes.
std::uint32_t SystemManagementController::code(const std::string& key) {
    std::uint32_t out = 0;
    for (std::size_t index = 0; index < 4; ++index)
        out = out << 8 | (index < key.size() ? static_cast<std::uint8_t>(key[index]) : 0);
    return out;
}

void SystemManagementController::set(const std::string& key, const std::string& type, std::size_t size,
                                     Reading reading) {
    std::lock_guard lock(mutex_);
    keys_[code(key)] = {code(type), size, std::move(reading)};
}

void SystemManagementController::set(const std::string& key, const std::string& type, std::vector<std::uint8_t> bytes) {
    // Taken before the move below empties `bytes`.
    const auto size = bytes.size();
    set(key, type, size, [bytes = std::move(bytes)] { return std::optional(bytes); });
}

void SystemManagementController::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    keys_.erase(code(key));
}

void SystemManagementController::setFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

std::size_t SystemManagementController::exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

std::int32_t SystemManagementController::call(std::uint32_t selector, std::span<const std::uint8_t> input,
                                              std::vector<std::uint8_t>& output) {
    Reading reading;
    Key key;
    {
        std::lock_guard lock(mutex_);
        // Counted before the checks, so refused exchanges count too.
        ++exchanges_;
        if (failing_ || selector != structSelector || input.size() != recordSize || output.size() < recordSize)
            return IORegistry::error;
        // Clears whatever the caller's buffer held and cuts it to 80 bytes; the result byte stays
        // 0 unless a problem is written below.
        output.assign(recordSize, 0);
        std::copy_n(input.begin() + keyAt, 4, output.begin() + keyAt);
        // The record holds the key's number little-endian, so "TC0D" arrives as 44 30 43 54.
        const auto found = keys_.find(field(input, keyAt));
        if (found == keys_.end()) {
            output[resultAt] = unknownKey;
            return IORegistry::success;
        }
        // A copy, so that another thread may replace or remove the key once the lock is released.
        key = found->second;
    }
    switch (input[commandAt]) {
        case describeCommand:
            setField(output, sizeAt, static_cast<std::uint32_t>(key.size));
            setField(output, typeAt, key.type);
            return IORegistry::success;
        case readCommand: {
            // Sensors are read outside the lock: a file may be slow.
            const auto bytes = key.reading ? key.reading() : std::nullopt;
            // The request must repeat the size the description gave. The capacity test stands
            // before the copy because a key may declare more than the record's 32 data bytes.
            if (!bytes || field(input, sizeAt) != key.size || key.size > dataCapacity) {
                output[resultAt] = readFailed;
                return IORegistry::success;
            }
            setField(output, sizeAt, static_cast<std::uint32_t>(key.size));
            // A reading shorter than the declared size leaves zeros behind it; a longer one is
            // cut.
            std::copy_n(bytes->begin(), std::min(bytes->size(), key.size), output.begin() + dataAt);
            return IORegistry::success;
        }
        default:
            output[resultAt] = badCommand;
            return IORegistry::success;
    }
}

DeviceRegistry::EntryID SystemManagementController::install(
    const std::shared_ptr<SystemManagementController>& controller, IORegistry& registry) {
    const auto entry = registry.entries().add(className, {});
    // The closure owns a share of the controller, which therefore lives at least as long as the
    // closure.
    registry.setUserClient(
        entry, [controller](std::uint32_t selector, std::span<const std::uint8_t> input,
                            std::vector<std::uint8_t>& output) { return controller->call(selector, input, output); });
    return entry;
}

std::vector<std::uint8_t> SystemManagementController::sp78(double value) {
    // The upper clamp gives 127.99 * 256 = 32765 after rounding; 128 would give 32768, which reads
    // back as -128.
    return bigEndian16(std::lround(std::clamp(value, -128.0, 127.99) * 256));
}

std::vector<std::uint8_t> SystemManagementController::flt(double value) {
    std::vector<std::uint8_t> bytes(4);
    setField(bytes, 0, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    return bytes;
}

std::vector<std::uint8_t> SystemManagementController::fpe2(double value) {
    // 16383.75 * 4 is 65535, the most two bytes hold; 1200 gives 4800, stored as 12 c0.
    return bigEndian16(std::lround(std::clamp(value, 0.0, 16383.75) * 4));
}

std::shared_ptr<SystemManagementController> SystemManagementController::fromHardwareMonitors(
    const std::filesystem::path& root) {
    auto controller = std::make_shared<SystemManagementController>();
    bool any = false;
    const auto add = [&](const std::string& key, const std::string& type, SystemManagementController::Reading reading) {
        std::lock_guard lock(controller->mutex_);
        // The first monitor to give a key keeps it.
        if (controller->keys_.contains(code(key))) return;
        controller->keys_[code(key)] = {code(type), type == "flt " ? 4u : 2u, std::move(reading)};
        any = true;
    };
    // A machine's root, or the monitors' own folder with the supplies beside it.
    std::error_code error;
    const auto rooted = root / "sys/class/hwmon";
    const auto monitors = std::filesystem::is_directory(rooted, error) ? rooted : root;
    const auto supplies = monitors.parent_path() / "power_supply";
    int fans = 0;
    for (const auto& monitor : sortedFolders(monitors)) {
        const auto name = firstLine(monitor / "name");
        const bool processor = std::ranges::find(processorMonitors, name) != std::end(processorMonitors);
        const bool graphics = std::ranges::find(graphicsMonitors, name) != std::end(graphicsMonitors);
        for (const int input : inputs(monitor, "temp")) {
            const auto stem = "temp" + std::to_string(input);
            const auto label = firstLine(monitor / (stem + "_label"));
            auto reading = scaled(monitor / (stem + "_input"), 1000, sp78);
            if (processor && label.starts_with("Core ")) {
                int core = -1;
                std::from_chars(label.data() + 5, label.data() + label.size(), core);
                // One digit fits the key: "Core 3" gives TC3C, while "Core 12" gives none and does
                // not fall back to TC0D.
                if (core >= 0 && core <= 9) add("TC" + std::to_string(core) + "C", "sp78", std::move(reading));
            } else if (processor) {
                // Several sensors may come here; `add` keeps the first in folder and input order.
                add("TC0D", "sp78", std::move(reading));
            } else if (graphics) {
                add("TG0D", "sp78", std::move(reading));
            }
        }
        for (const int input : inputs(monitor, "fan")) {
            if (fans >= fanLimit) break;
            const auto stem = monitor / ("fan" + std::to_string(input));
            // Numbered by count across the monitors, not by file: a first monitor with fan1 and
            // fan3 gives F0 and F1.
            const auto index = std::string(1, "0123456789"[fans]);
            // In floats, as Apple silicon gives them: a server's fan passes
            // what two bytes of fixed point hold. A negative reading is a
            // driver's error, not a stopped fan.
            add("F" + index + "Ac", "flt ", scaled(stem.string() + "_input", 1, flt, 0));
            if (present(stem.string() + "_min"))
                add("F" + index + "Mn", "flt ", scaled(stem.string() + "_min", 1, flt, 0));
            if (present(stem.string() + "_max"))
                add("F" + index + "Mx", "flt ", scaled(stem.string() + "_max", 1, flt, 0));
            ++fans;
        }
    }
    // Batteries give tenths of a degree.
    for (const auto& [battery, key] :
         {std::pair{"BAT0", "TB0T"}, std::pair{"BAT1", "TB1T"}, std::pair{"BAT2", "TB2T"}}) {
        // A file holding 312 means 31.2 degrees, encoded as 7987 or 1f 33.
        const auto file = supplies / battery / "temp";
        if (present(file)) add(key, "sp78", scaled(file, 10, sp78));
    }
    // Gives the number of fans found at the build, not of those readable now. `any` needs no
    // change here, since a counted fan has already added its key.
    if (fans > 0) {
        std::lock_guard lock(controller->mutex_);
        controller->keys_[code("FNum")] = {code("ui8 "), 1,
                                           [fans] { return std::optional(ui8(static_cast<std::uint8_t>(fans))); }};
    }
    return any ? controller : nullptr;
}

void SystemManagementController::installMachine(IORegistry& registry) {
    if (auto controller = fromHardwareMonitors("/")) install(controller, registry);
}

}  // namespace pellucor::platform
