/*
 * Reads system counters from the text files of /proc and /sys below a root folder, which can also
 * be a fixture tree. Each query fetches its file whole through a shared cache of open descriptors,
 * splits it into lines and blank-separated fields, and converts the fields strictly, so a damaged
 * number is noticed and not half read. The views that the splitting yields point into the fetched
 * text and are valid only as long as it is. A query whose main source can't be read gives an empty
 * result.
 */
#include "kit/system/stats/kernel_counters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <string_view>

namespace pellucor::kit {
namespace {

// Interface flags as the kernel numbers them.
constexpr std::uint32_t interfaceUp = 0x1;
constexpr std::uint32_t interfaceRunning = 0x40;

// The blank-separated fields of a line, without allocating: the first
// `capacity` are kept, `size()` counts them all.
class Fields {
  public:
    static constexpr std::size_t capacity = 20;
    explicit Fields(std::string_view line) {
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            const auto start = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t')
                ++at;
            // Only blanks at the end of the line lead here; they don't count as a field.
            if (at == start) continue;
            if (count_ < capacity) items_[count_] = line.substr(start, at - start);
            ++count_;
        }
    }
    std::size_t size() const { return count_; }
    // An index past the last field gives an empty view, which `number` refuses, so a short line
    // can't cause a read out of bounds.
    std::string_view operator[](std::size_t index) const {
        return index < capacity ? items_[index] : std::string_view();
    }

  private:
    std::array<std::string_view, capacity> items_{};
    std::size_t count_ = 0;
};

Fields fields(std::string_view line) { return Fields(line); }

// A last line without a newline is still passed on, a final newline adds no empty line after it,
// and blank lines in between arrive as empty views.
template <typename Each>
void eachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The whole text has to be a number: "12kB", "-1", an empty text and a value beyond 64 bits all
// give nothing. `from_chars` doesn't take a 0x prefix itself, so it is removed first, and "0x1003"
// in base 16 gives 4099.
std::optional<std::uint64_t> number(std::string_view text, int base = 10) {
    if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Single-value files end in a newline, which `number` would refuse as a stray character.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Descriptors by path. A file that was replaced or removed (its open copy no
// longer linked anywhere, as fixtures are rewritten) or that fails to read
// (a /sys entry of a link that went away) is opened again.
class KernelCounters::OpenFiles {
  public:
    ~OpenFiles() { closeAll(); }

    std::optional<std::string> read(const std::filesystem::path& path, std::size_t limit) {
        // Held for the whole read, since another thread could otherwise close the descriptor,
        // through `forget` or `closeAll`, between its lookup and its use.
        std::lock_guard lock(mutex_);
        // The first failure may come from a stale descriptor, so it is dropped and the path opened
        // once more. A second failure is final for this call, but it too leaves nothing cached,
        // and the next call starts anew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int descriptor = open(path);
            if (descriptor < 0) return std::nullopt;
            if (auto text = readFrom(descriptor, limit)) return text;
            forget(path);
        }
        return std::nullopt;
    }

  private:
    int open(const std::filesystem::path& path) {
        if (const auto found = descriptors_.find(path.native()); found != descriptors_.end()) {
            struct stat status {};
            // The link count drops to zero when the file is deleted or another is renamed over it.
            // The old descriptor would go on giving the old content.
            if (::fstat(found->second, &status) == 0 && status.st_nlink > 0) return found->second;
            forget(path);
        }
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return descriptor;
        // Links come and go; never more than a bounded few stay open.
        if (descriptors_.size() >= openLimit) closeAll();
        // Entered only after the possible `closeAll` above, which would otherwise close the
        // descriptor about to be returned.
        descriptors_.emplace(path.native(), descriptor);
        return descriptor;
    }

    // Reads from offset zero by explicit position, so a cached descriptor needs no rewinding and
    // the kernel produces fresh content each time. At `limit` bytes the text is cut without
    // notice: with a limit of 64, a longer file gives its first 64 bytes.
    static std::optional<std::string> readFrom(int descriptor, std::size_t limit) {
        std::string text;
        std::array<char, 4096> buffer;
        while (text.size() < limit) {
            const auto count = ::pread(descriptor, buffer.data(), std::min(buffer.size(), limit - text.size()),
                                       static_cast<off_t>(text.size()));
            if (count < 0) return std::nullopt;
            if (count == 0) break;
            text.append(buffer.data(), static_cast<std::size_t>(count));
        }
        return text;
    }

    void forget(const std::filesystem::path& path) {
        if (const auto found = descriptors_.find(path.native()); found != descriptors_.end()) {
            ::close(found->second);
            descriptors_.erase(found);
        }
    }

    void closeAll() {
        for (const auto& [path, descriptor] : descriptors_)
            ::close(descriptor);
        descriptors_.clear();
    }

    static constexpr std::size_t openLimit = 128;
    std::mutex mutex_;
    std::map<std::string, int> descriptors_;
};

// The cache is held by a shared pointer, so copies of this object use the same descriptors and the
// same lock.
KernelCounters::KernelCounters(std::filesystem::path root)
    : root_(std::move(root)), files_(std::make_shared<OpenFiles>()) {}

// The path must not begin with a slash: joining an absolute path to `root_` would discard the
// root.
std::optional<std::string> KernelCounters::read(const std::filesystem::path& relative, std::size_t limit) const {
    return files_->read(root_ / relative, limit);
}

// Gives four numbers per processor, in the order user, system, idle, nice. A line "cpu0 100 5 20
// 300 10 1 2 0" becomes 100, 23, 310, 5: interrupts and stolen time count as system, waiting for
// I/O as idle.
std::optional<std::vector<std::uint32_t>> KernelCounters::processorTicks() const {
    const auto text = read("proc/stat");
    if (!text) return std::nullopt;
    std::vector<std::uint32_t> ticks;
    bool malformed = false;
    eachLine(*text, [&](std::string_view line) {
        // The digit after "cpu" leaves out the summary line, which has a blank there and would
        // count every processor twice.
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') return;
        const auto parts = fields(line);
        // user nice system idle iowait irq softirq steal: the first four are
        // always there, the rest since long-gone kernels.
        std::array<std::uint64_t, 8> value{};
        // The label and the four columns that have to be there.
        if (parts.size() < 5) {
            malformed = true;
            return;
        }
        // Columns the line lacks stay zero, and those after the eighth are ignored.
        for (std::size_t index = 0; index < value.size() && index + 1 < parts.size(); ++index) {
            const auto read = number(parts[index + 1]);
            if (!read) {
                // One bad line voids the whole result. Skipping it would move the later processors
                // up by one, and a caller comparing by position would mix them. The return below
                // leaves only this line's callback, so the flag carries the news out.
                malformed = true;
                return;
            }
            value[index] = *read;
        }
        const auto [user, nice, system, idle, ioWait, interrupt, softInterrupt, steal] = value;
        // Truncated to 32 bits: differences taken with wrap-around stay exact.
        ticks.push_back(static_cast<std::uint32_t>(user));
        ticks.push_back(static_cast<std::uint32_t>(system + interrupt + softInterrupt + steal));
        ticks.push_back(static_cast<std::uint32_t>(idle + ioWait));
        ticks.push_back(static_cast<std::uint32_t>(nice));
    });
    if (malformed || ticks.empty()) return std::nullopt;
    return ticks;
}

std::optional<KernelCounters::Memory> KernelCounters::memory() const {
    const auto text = read("proc/meminfo");
    if (!text) return std::nullopt;
    std::optional<std::uint64_t> total, available, swapTotal, swapFree;
    const std::pair<std::string_view, std::optional<std::uint64_t>*> wanted[] = {
        {"MemTotal:", &total}, {"MemAvailable:", &available}, {"SwapTotal:", &swapTotal}, {"SwapFree:", &swapFree}};
    eachLine(*text, [&](std::string_view line) {
        // Most of the file's fifty lines are not wanted: skip them unsplit.
        const auto key = std::ranges::find_if(wanted, [&](const auto& entry) { return line.starts_with(entry.first); });
        if (key == std::end(wanted)) return;
        const auto parts = fields(line);
        // The prefix test also lets through a line with no blank after the colon; here the first
        // field has to be the name alone.
        if (parts.size() < 2 || parts[0] != key->first) return;
        const auto kibibytes = number(parts[1]);
        // Checked before multiplying, as the product would wrap around.
        if (!kibibytes || *kibibytes > UINT64_MAX / 1024) return;
        *key->second = *kibibytes * 1024;
    });
    // Swap may be absent and counts as zero, but without these two there is no usable answer.
    if (!total || !available) return std::nullopt;
    // Free amounts are capped at their totals, so a caller subtracting one from the other can't
    // fall below zero.
    return Memory{*total, std::min(*available, *total), swapTotal.value_or(0),
                  std::min(swapFree.value_or(0), swapTotal.value_or(0))};
}

std::optional<std::int32_t> KernelCounters::memoryPressureLevel() const {
    const auto text = read("proc/pressure/memory");
    if (!text) return std::nullopt;
    std::optional<double> some, full;
    eachLine(*text, [&](std::string_view line) {
        const auto parts = fields(line);
        if (parts.size() < 2 || !parts[1].starts_with("avg10=")) return;
        double value = 0;
        // Six is the length of "avg10=".
        const auto figure = parts[1].substr(6);
        const auto [end, error] = std::from_chars(figure.data(), figure.data() + figure.size(), value);
        if (error != std::errc() || end != figure.data() + figure.size()) return;
        if (parts[0] == "some")
            some = value;
        else if (parts[0] == "full")
            full = value;
    });
    if (!some) return std::nullopt;
    // The "full" share, when everything waits for memory at once, is the graver sign and is tested
    // first. With some at 12.5 and full at 3 the level is 2, with full at 10 it is 4, and with
    // both below 10 it is 1. A missing "full" line is no obstacle.
    if (full && *full >= 10) return 4;
    return *some >= 10 ? 2 : 1;
}

std::optional<std::vector<KernelCounters::Interface>> KernelCounters::interfaces(
    bool (*named)(std::string_view)) const {
    const auto text = read("proc/net/dev");
    if (!text) return std::nullopt;
    std::vector<Interface> out;
    eachLine(*text, [&](std::string_view line) {
        const auto colon = line.find(':');
        // This also passes over the two heading lines, which contain no colon.
        if (colon == std::string_view::npos) return;
        auto name = line.substr(0, colon);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        // Split after the colon and not from the start of the line, because the first counter may
        // follow the colon without a blank.
        const auto parts = fields(line.substr(colon + 1));
        // The name becomes part of a path below, so one with a slash or a leading dot, which could
        // lead out of the interface's folder, is refused. Ten fields are needed to reach the
        // packets sent.
        if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with(".") || parts.size() < 10)
            return;
        const auto rxBytes = number(parts[0]), rxPackets = number(parts[1]);
        // Eight receive columns come first, so the transmit columns start at index 8.
        const auto txBytes = number(parts[8]), txPackets = number(parts[9]);
        if (!rxBytes || !rxPackets || !txBytes || !txPackets) return;
        Interface entry{std::string(name),
                        0,
                        static_cast<std::uint32_t>(*rxBytes),
                        static_cast<std::uint32_t>(*txBytes),
                        static_cast<std::uint32_t>(*rxPackets),
                        static_cast<std::uint32_t>(*txPackets)};
        // An interface the filter turns down stays in the list with its counters, but its flags
        // remain zero and its two /sys files are not read. A null filter accepts all names.
        if (named && !named(entry.name)) {
            out.push_back(std::move(entry));
            return;
        }
        const auto folder = std::filesystem::path("sys/class/net") / entry.name;
        if (const auto flags = read(folder / "flags", 64)) {
            entry.flags = static_cast<std::uint32_t>(number(trimmed(*flags), 16).value_or(0));
        }
        // The kernel's flags file leaves out "running"; the link state says it.
        const auto state = read(folder / "operstate", 64);
        // Both are needed: a link reported as "up" doesn't count as running if the flags couldn't
        // be read or lack the up bit.
        if ((entry.flags & interfaceUp) && state && trimmed(*state) == "up") entry.flags |= interfaceRunning;
        out.push_back(std::move(entry));
    });
    return out;
}

std::optional<std::vector<KernelCounters::BlockDevice>> KernelCounters::blockDevices() const {
    std::error_code error;
    std::filesystem::directory_iterator folder(root_ / "sys/block", error);
    if (error) return std::nullopt;
    std::vector<BlockDevice> out;
    for (const auto& entry : folder) {
        const auto relative = std::filesystem::path("sys/block") / entry.path().filename();
        // Virtual disks such as loop and device-mapper ones have no `device` entry. Counting them
        // would add the same bytes again for the disk underneath.
        if (!std::filesystem::exists(entry.path() / "device", error)) continue;
        const auto numbers = read(relative / "dev", 64);
        const auto stat = read(relative / "stat", 4096);
        if (!numbers || !stat) continue;
        const auto pair = trimmed(*numbers);
        const auto colon = pair.find(':');
        const auto major = number(pair.substr(0, colon));
        // Without a colon the major number would take the whole text, so the minor is left empty
        // and the disk is skipped below.
        const auto minor = colon == std::string_view::npos ? std::nullopt : number(pair.substr(colon + 1));
        const auto parts = fields(trimmed(*stat));
        if (!major || !minor || parts.size() < 7) continue;
        // Sectors are 512 bytes here whatever the disk's own sector size.
        const auto sectorsRead = number(parts[2]), sectorsWritten = number(parts[6]);
        if (!sectorsRead || !sectorsWritten) continue;
        // The device number is the identity by which two samples can be matched. 2048 sectors come
        // to 1048576 bytes.
        out.push_back({makedev(*major, *minor), *sectorsRead * 512, *sectorsWritten * 512});
    }
    // A directory is listed in no particular order, so sorting keeps results comparable from call
    // to call.
    std::ranges::sort(out, {}, &BlockDevice::id);
    return out;
}

std::optional<std::int64_t> KernelCounters::bootTime() const {
    const auto text = read("proc/stat");
    if (!text) return std::nullopt;
    std::optional<std::int64_t> out;
    eachLine(*text, [&](std::string_view line) {
        const auto parts = fields(line);
        if (parts.size() != 2 || parts[0] != "btime") return;
        // A larger value would not fit the signed result, so such a line counts as absent.
        if (const auto seconds = number(parts[1]); seconds && *seconds <= INT64_MAX)
            out = static_cast<std::int64_t>(*seconds);
    });
    return out;
}

std::vector<double> KernelCounters::graphicsBusyPercentages() const {
    std::vector<double> out;
    std::error_code error;
    std::filesystem::directory_iterator folder(root_ / "sys/class/drm", error);
    if (error) return out;
    std::vector<std::filesystem::path> cards;
    for (const auto& entry : folder) {
        const auto name = entry.path().filename().string();
        // Connectors are listed beside the cards with names such as "card0-DP-1"; the hyphen tells
        // them apart.
        if (name.starts_with("card") && name.find('-') == std::string::npos) cards.push_back(entry.path().filename());
    }
    // Sorted as text, so card10 comes before card2; the order is stable but not numeric.
    std::ranges::sort(cards);
    for (const auto& card : cards) {
        const auto text = read(std::filesystem::path("sys/class/drm") / card / "device/gpu_busy_percent", 64);
        if (!text) continue;
        // Cards without a readable whole number are left out, so a position in the result doesn't
        // tell the card's number.
        if (const auto value = number(trimmed(*text))) out.push_back(static_cast<double>(*value));
    }
    return out;
}

}  // namespace pellucor::kit
