#pragma once

// The bytes a run printed: collected under a bound while it runs, capped for
// its result, cleaned of terminal control and summed up in one line.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace pellucor::kit {

// Shared by the thread that reads a run's pipe and the main thread; every
// field is read and written under `lock`.
class OutputBuffer {
  public:
    static constexpr std::size_t bound = 524288;
    // What is kept when the bound is passed: the result's limit and 4 KiB to
    // find a line start in.
    static constexpr std::size_t keptWhenTrimmed = 266240;

    // The caller holds `lock`.
    void append(std::string_view bytes);
    // Takes the lock itself.
    std::string tail(std::size_t count) const;

    mutable std::mutex lock;
    std::string data;
    bool trimmed = false;
    bool closed = false;
    bool atEnd = false;
};

struct ShellCommandOutput {
    ShellCommandOutput() = delete;

    static constexpr std::size_t limit = 262144;

    struct Capped {
        std::string bytes;
        bool cut = false;
    };
    static Capped capped(std::string_view bytes, std::size_t limit);
    // Carriage returns overwrite, backspaces erase, escape sequences and
    // other controls go.
    static std::string clean(std::string_view text);
    // The last line that is not blank, trimmed, cut to `limit` characters
    // with "…".
    static std::string lastLine(std::string_view text, std::size_t limit);
};

}  // namespace pellucor::kit
