/*
 * Reads facts about the current boot from small kernel text files, turning a failed read or
 * unusable text into an empty result. The methods are virtual and reached through one process-wide
 * reader, which can be swapped under a mutex.
 */
#include "platform/foundation/boot_identity.h"

#include "platform/foundation/files.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace pellucor::platform {

namespace {

std::mutex& readerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hold readerMutex() while using the returned reference, since install() assigns through it.
std::shared_ptr<const BootIdentityReader>& installedReader() {
    static std::shared_ptr<const BootIdentityReader> reader = std::make_shared<BootIdentityReader>();
    return reader;
}

}  // namespace

std::optional<std::string> readProcText(const std::string& path) {
    // The kernel's small text files: a few bytes each.
    auto text = readFile(path, std::size_t{64} << 10);
    if (!text) return std::nullopt;
    return std::move(text.value());
}

std::optional<long long> BootIdentityReader::bootTimeSeconds() const {
    auto stat = readProcText("/proc/stat");
    if (!stat) return std::nullopt;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only there, so this tests the line's
        // start.
        if (line.rfind("btime ", 0) != 0) continue;
        long long seconds = 0;
        // Skips the six characters of "btime ", leaving "1700000000" of "btime 1700000000" to
        // parse.
        const char* begin = line.data() + 6;
        const char* end = line.data() + line.size();
        auto [rest, error] = std::from_chars(begin, end, seconds);
        if (error != std::errc() || rest == begin) return std::nullopt;
        return seconds;
    }
    return std::nullopt;
}

std::optional<std::string> BootIdentityReader::bootSession() const {
    auto text = readProcText("/proc/sys/kernel/random/boot_id");
    if (!text) return std::nullopt;
    // The trailing newline would otherwise become part of the identifier and spoil comparisons.
    while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
        text->pop_back();
    if (text->empty()) return std::nullopt;
    return text;
}

std::optional<double> BootIdentityReader::uptime() const {
    auto text = readProcText("/proc/uptime");
    if (!text) return std::nullopt;
    char* end = nullptr;
    // Parsing stops after the first number, so "350.25 1200.10" gives 350.25; an unmoved end means
    // there was no number.
    const double seconds = std::strtod(text->c_str(), &end);
    if (end == text->c_str()) return std::nullopt;
    return seconds;
}

std::shared_ptr<const BootIdentityReader> BootIdentityReader::current() {
    std::lock_guard lock(readerMutex());
    // Returns a shared copy, so a caller's reader stays alive after another is installed.
    return installedReader();
}

void BootIdentityReader::install(std::shared_ptr<const BootIdentityReader> reader) {
    std::lock_guard lock(readerMutex());
    installedReader() = reader ? std::move(reader) : std::make_shared<BootIdentityReader>();
}

}  // namespace pellucor::platform
