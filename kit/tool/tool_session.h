#pragma once

// What a `pellucor` subcommand runs in: the options every one takes, where it
// prints, and the main loop it waits on (real time: the monitors read real
// tools), which an interrupt ends.
//
// An interrupt (SIGINT, SIGTERM, SIGHUP) ends the run at once: a wait for a
// first answer throws `ToolInterrupted` after ending the children's groups,
// so nothing prints as a failure, and `finish` turns the status into 128 +
// the signal, watched or not (`--watch run build -- make && deploy` must not
// deploy after a Ctrl-C). A main loop too busy to take the stop is not waited
// for: after `interruptGrace` the signal's thread ends the children, lets
// what was printed be written for `outputGrace` and exits with 128 + the
// signal, whatever the output does (a write blocked on a reader that never
// reads holds it up no more). The children are every
// program the run started and whatever those left behind, which comes back
// to the tool, a child subreaper, in whichever group or session it went to.
//
// Every write is checked. A reader that has gone (EPIPE, or a watch's pipe
// closed by its reader while nothing prints) ends the run at once and
// quietly with 128 + SIGPIPE, as a tool killed by SIGPIPE would; any other
// failure ("No space left on device") ends it with one line and status 1.

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellucor::kit {

// A subcommand's own options: each name without its dashes, and its value
// ("" for a flag).
using ToolOptionValues = std::vector<std::pair<std::string, std::string>>;

struct ToolOptions {
    bool json = false;
    bool watch = false;
    // The subcommand's own options as its table parsed them, in the order
    // given; words after "--" are never among them.
    ToolOptionValues given;

    bool has(std::string_view name) const {
        for (const auto& [option, value] : given)
            if (option == name) return true;
        return false;
    }
    // The value given last for `name`.
    std::optional<std::string> value(std::string_view name) const {
        std::optional<std::string> found;
        for (const auto& [option, value] : given)
            if (option == name) found = value;
        return found;
    }
};

// Thrown by `ToolSession::runUntil` once the run was interrupted or its
// output failed; `main` catches it. Not a std::exception, so no handler
// takes it for a failure.
struct ToolInterrupted {
    // 0 for a failed output.
    int signal = 0;
};

// A value for --json: the value, or null when there is none.
template <typename T>
nlohmann::json optionalJson(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

class ToolSession {
  public:
    // `outputDescriptor`: the descriptor under `out`, whose reader a watch
    // looks after; -1 for none.
    ToolSession(ToolOptions options, std::ostream& out, std::ostream& errors, int outputDescriptor = -1)
        : options(options), out_(out), errors_(errors), outputDescriptor_(outputDescriptor) {}

    const ToolOptions options;

    // A snapshot: the text, or with --json the object on one line. Texts
    // carry outside bytes (paths, branch names, a command's output), so
    // control characters other than new lines and tabs print escaped.
    void print(const nlohmann::json& json, const std::string& text);
    void printText(const std::string& text);
    // "pellucor: …" on standard error, a line of the message each (other
    // control characters escaped); returns `status`.
    int fail(const std::string& message, int status);

    // C0 and C1 control characters and DEL as \xNN, a byte each (C1 as its
    // two bytes), the bidirectional controls and the line and paragraph
    // separators as \uNNNN, new lines and tabs kept unless `oneLine`, which
    // also shows the zero-width space and U+FEFF as \uNNNN.
    static std::string terminalSafe(std::string_view text, bool oneLine = false);

    // The errno of the first write that failed (EPIPE once a watch's reader
    // has gone), else 0. Nothing prints after one.
    int outputError() const { return outputError_.load(); }

    // Keeps descriptors 0, 1 and 2 taken, so no file the run opens becomes
    // its output: a closed one is held by /dev/null opened the other way, on
    // which every read or write fails (EBADF), as on the closed one.
    static void holdStandardDescriptors();

    // Runs the main loop until `done()` holds or `seconds` of real time pass;
    // throws ToolInterrupted when interrupted before or while it runs.
    bool runUntil(const std::function<bool()>& done, double seconds);
    // Runs the main loop until interrupted or its output fails.
    void watch();

    // Seconds the main loop has to take an interrupt's stop.
    static constexpr double interruptGrace = 2.0;
    // Seconds between SIGTERM and SIGKILL for the children of an interrupted run.
    static constexpr double childrenGrace = 1.0;
    // Seconds an exit after the grace waits for what was printed to be written.
    static constexpr double outputGrace = 0.5;
    // Ends the run (from the signals' queue): stops the main loop and, unless
    // `finish` comes first, exits after `interruptGrace`. A second signal
    // exits at once.
    static void interrupt(int signal);
    // The first signal that interrupted the run, else 0.
    static int interruption();
    // The process's exit status for a handler's `status`, once the run is
    // over: an interrupt's, or a failed output's after saying so.
    int finish(int status);

  private:
    // Writes `text` and flushes; a failure is kept and stops the main loop.
    void write(const std::string& text);
    void outputFailed(int error);

    std::ostream& out_;
    std::ostream& errors_;
    const int outputDescriptor_;
    std::atomic<int> outputError_{0};
};

}  // namespace pellucor::kit
