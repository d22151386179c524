#pragma once

// The stand-in for the system's unified log. Entries (subsystem, category,
// level, public text) are kept in memory, the most recent first to go, so
// tests can read them; with echo on (or PELLUCOR_LOG_STDERR=1 in the
// environment) each entry is also written to stderr as one line.

#include "platform/foundation/date.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::platform {

enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

struct LogEntry {
    Date date;
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::notice;
    std::string message;
};

class LogStore {
  public:
    // Entries beyond this are dropped oldest first, so a long run cannot grow
    // the store without bound.
    static constexpr size_t capacity = 10000;

    static LogStore& shared();

    void append(LogEntry entry);
    std::vector<LogEntry> entries() const;
    // Entries of one subsystem and category, oldest first.
    std::vector<LogEntry> entries(std::string_view subsystem, std::string_view category) const;
    void clear();

    void setEchoToStderr(bool echo);
    bool echoesToStderr() const;

    // The stderr line: "<ISO time> <subsystem>[<category>] <level>: <message>",
    // with the message escaped so one entry stays one line.
    static std::string format(const LogEntry& entry);

  private:
    LogStore();

    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;  // ring of `capacity`
    size_t start_ = 0;
    bool echo_ = false;
};

// Text made safe for one line of a terminal: a line break becomes \n, a
// backslash \\, every other control character (NUL, the escape that
// starts a terminal sequence) \xHH, and a C1 control (U+0080 to U+009F,
// U+009B the terminal's command introducer among them), a bidi control
// (U+202E and the others with ICU's Bidi_Control property), a line or
// paragraph separator (U+2028, U+2029) or a format character that shows
// nothing (U+200B, U+2060, U+FEFF, the soft hyphen, tags; a joiner between
// two emoji aside) \uHHHH (\UHHHHHHHH beyond the first plane), so it can
// neither drive the terminal, reorder or break the line, nor hide.
std::string escapedForOneLine(std::string_view text);

class Logger {
  public:
    Logger(std::string subsystem, std::string category);

    void log(LogLevel level, std::string_view message) const;
    void debug(std::string_view message) const { log(LogLevel::debug, message); }
    void info(std::string_view message) const { log(LogLevel::info, message); }
    // The default level.
    void notice(std::string_view message) const { log(LogLevel::notice, message); }
    void error(std::string_view message) const { log(LogLevel::error, message); }
    void fault(std::string_view message) const { log(LogLevel::fault, message); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

  private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace pellucor::platform
