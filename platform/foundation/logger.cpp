#include "platform/foundation/logger.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellucor::platform {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "notice";
}

LogStore::LogStore() {
    const char* echo = std::getenv("PELLUCOR_LOG_STDERR");
    echo_ = echo && std::strcmp(echo, "1") == 0;
}

LogStore& LogStore::shared() {
    static auto* store = new LogStore;  // never destroyed: threads may log during exit
    return *store;
}

void LogStore::append(LogEntry entry) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        if (echo_) line = format(entry);
        if (entries_.size() < capacity) {
            entries_.push_back(std::move(entry));
        } else {
            entries_[start_] = std::move(entry);
            start_ = (start_ + 1) % capacity;
        }
    }
    if (!line.empty()) {
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

std::vector<LogEntry> LogStore::entries() const {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> ordered;
    ordered.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        ordered.push_back(entries_[(start_ + i) % entries_.size()]);
    return ordered;
}

std::vector<LogEntry> LogStore::entries(std::string_view subsystem, std::string_view category) const {
    auto all = entries();
    std::erase_if(all, [&](const LogEntry& e) { return e.subsystem != subsystem || e.category != category; });
    return all;
}

void LogStore::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    start_ = 0;
}

void LogStore::setEchoToStderr(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

bool LogStore::echoesToStderr() const {
    std::lock_guard lock(mutex_);
    return echo_;
}

namespace {

// The code point at `at` and its length, or a negative point for bytes that
// are no UTF-8.
UChar32 codePointAt(std::string_view text, std::size_t at, std::int32_t& used) {
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - at));
    used = 0;
    UChar32 c = 0;
    U8_NEXT(text.data() + at, used, window, c);
    return c;
}

// A character the terminal would not show as itself: a C1 control (U+0080 to
// U+009F) it obeys, a bidi control that reorders the line, a separator that
// breaks it, or a format character (zero-width ones, the soft hyphen, tags)
// that shows nothing. A number sign that prefixes digits draws, and a joiner
// inside an emoji sequence draws as the one picture it makes.
bool shownByCodePoint(UChar32 c, bool afterPictograph, UChar32 next) {
    if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
        return true;
    if (u_charType(c) != U_FORMAT_CHAR || u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK)) return false;
    return !(c == 0x200D && afterPictograph && next >= 0 && u_hasBinaryProperty(next, UCHAR_EXTENDED_PICTOGRAPHIC));
}

}  // namespace

std::string escapedForOneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    // Whether the last character ends a pictograph (its modifier or
    // presentation selector counted with it).
    bool afterPictograph = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x80) {
            // Bytes that are no UTF-8 pass as they are.
            std::int32_t used = 0;
            const UChar32 c = codePointAt(text, i, used);
            const std::size_t after = i + static_cast<std::size_t>(used);
            std::int32_t nextUsed = 0;
            const UChar32 next = after < text.size() ? codePointAt(text, after, nextUsed) : -1;
            if (c >= 0 && shownByCodePoint(c, afterPictograph, next)) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, c > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
                line += escaped;
            } else {
                line.append(text.substr(i, static_cast<std::size_t>(used)));
            }
            afterPictograph =
                c >= 0 && (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
                           (afterPictograph && (c == 0xFE0F || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER))));
            i = after;
            continue;
        }
        afterPictograph = false;
        ++i;
        if (u == '\n') {
            line += "\\n";
        } else if (u == '\\') {
            line += "\\\\";
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            line += escaped;
        } else {
            line.push_back(static_cast<char>(u));
        }
    }
    return line;
}

std::string LogStore::format(const LogEntry& entry) {
    return entry.date.iso8601() + " " + entry.subsystem + "[" + entry.category + "] " +
           std::string(logLevelName(entry.level)) + ": " + escapedForOneLine(entry.message);
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view message) const {
    LogStore::shared().append(LogEntry{Date::now(), subsystem_, category_, level, std::string(message)});
}

}  // namespace pellucor::platform
