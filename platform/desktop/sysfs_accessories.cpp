/*
 * Mirrors the device batteries of a power-supply folder into a device registry. Each refresh
 * builds one property set for each accessory found and compares it with the sets shown last time,
 * so unchanged accessories keep their entry IDs. `entries_` and `shown_` run in parallel: the same
 * index means the same accessory.
 */
#include "platform/desktop/sysfs_accessories.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/desktop/sysfs_battery_charge.h"
#include "platform/desktop/sysfs_value.h"

namespace pellucor::platform {

namespace {

namespace fs = std::filesystem;

// A HID device's name in sysfs: bus, vendor, product and instance, as in
// "0005:046D:B342.0006".
bool isHidDeviceName(std::string_view name) {
    // Four groups of four hex digits and three separators make 19 characters.
    if (name.size() != 19 || name[4] != ':' || name[9] != ':' || name[14] != '.') return false;
    for (std::size_t at = 0; at < name.size(); ++at)
        if (at != 4 && at != 9 && at != 14 && !std::isxdigit(static_cast<unsigned char>(name[at]))) return false;
    return true;
}

// "hid-d4:5e:ec:11:22:33-battery" names its device's address.
std::optional<std::string> addressIn(const std::string& name) {
    constexpr std::string_view prefix = "hid-", suffix = "-battery";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    // The example has 29 characters; less 4 and 8, the address keeps 17. In "hid-battery" prefix
    // and suffix share the dash, so the count wraps round and the cut is "battery", which the
    // length check turns away.
    auto address = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (address.size() != 17) return std::nullopt;
    return address;
}

// What the folder shows now, one property set an accessory, in name order.
std::vector<PropertyDictionary> accessoriesIn(const fs::path& folder) {
    std::vector<fs::path> supplies;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    std::ranges::sort(supplies);
    std::vector<PropertyDictionary> found;
    for (const auto& supply : supplies) {
        if (SysfsValue::text(supply / "type") != "Battery" || SysfsValue::text(supply / "scope") != "Device") continue;
        std::error_code linkError;
        // The link's target is examined as written, without resolving it. A missing link gives an
        // empty path, which has no parts, and the supply is skipped.
        const auto device = fs::read_symlink(supply / "device", linkError);
        bool bluetooth = false, hid = false;
        for (const auto& part : device) {
            bluetooth = bluetooth || part == "bluetooth";
            hid = hid || isHidDeviceName(part.string());
        }
        if (!bluetooth && !hid) continue;
        // Bluetooth wins when the path shows both a Bluetooth part and a HID name.
        PropertyDictionary properties{{"Built-In", PropertyValue(false)},
                                      {"Transport", PropertyValue(std::string(bluetooth ? "Bluetooth" : "USB"))}};
        const auto name = supply.filename().string();
        properties["Product"] = PropertyValue(SysfsValue::text(supply / "model_name").value_or(name));
        if (const auto percent = SysfsBatteryCharge::percent(supply))
            properties["BatteryPercent"] = PropertyValue(*percent);
        if (const auto address = addressIn(name)) properties["DeviceAddress"] = PropertyValue(*address);
        if (const auto serial = SysfsValue::text(supply / "serial_number"))
            properties["SerialNumber"] = PropertyValue(*serial);
        found.push_back(std::move(properties));
    }
    return found;
}

}  // namespace

// The registry is kept by reference and used again in the destructor, so it must outlive this
// object.
SysfsAccessories::SysfsAccessories(DeviceRegistry& registry, fs::path folder)
    : registry_(registry), folder_(std::move(folder)) {
    refresh();
}

SysfsAccessories::~SysfsAccessories() {
    for (const auto entry : entries_)
        registry_.remove(entry);
}

void SysfsAccessories::refresh() {
    auto now = accessoriesIn(folder_);
    std::vector<DeviceRegistry::EntryID> kept;
    std::vector<PropertyDictionary> keptShown;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        // Matches on the whole property set: a battery going from 80 to 79 percent is a changed
        // accessory, whose old entry is removed and a new one added with its own ID.
        const auto same = std::ranges::find(now, shown_[index]);
        if (same == now.end()) {
            registry_.remove(entries_[index]);
            continue;
        }
        kept.push_back(entries_[index]);
        keptShown.push_back(std::move(*same));
        // Each match is used up, so equal accessories pair one to one: with two shown and one left
        // in the folder, the first entry stays and the second goes.
        now.erase(same);
    }
    for (auto& properties : now) {
        // Passed without a move, because the same set is stored in `keptShown` next.
        kept.push_back(registry_.add(serviceClass, properties));
        keptShown.push_back(std::move(properties));
    }
    entries_ = std::move(kept);
    shown_ = std::move(keptShown);
}

}  // namespace pellucor::platform
