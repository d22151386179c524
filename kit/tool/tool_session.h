#pragma once

// What a `pellucor` subcommand runs in: the options every one takes, where it
// prints, and the main loop it waits on (real time: the monitors read real
// tools), which an interrupt ends.
//
// An interrupt (SIGINT, SIGTERM, SIGHUP) ends the run at once: a wait for a
// first answer throws `ToolInterrupted` after ending the children's groups,
// so nothing prints as a failure, and `finish` turns the status into 0 for a
// watch and 128 + the signal for a one-shot run. A main loop too busy to take
// the stop is not waited for: after `interruptGrace` the signal's thread ends
// the children, flushes what was printed and exits with 128 + the signal.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pellucor::kit {

struct ToolOptions {
    bool json = false;
    bool watch = false;
};

// Thrown by `ToolSession::runUntil` once the run was interrupted; `main`
// catches it. Not a std::exception, so no handler takes it for a failure.
struct ToolInterrupted {
    int signal = 0;
};

// A value for --json: the value, or null when there is none.
template <typename T>
nlohmann::json optionalJson(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

class ToolSession {
  public:
    ToolSession(ToolOptions options, std::ostream& out, std::ostream& errors)
        : options(options), out_(out), errors_(errors) {}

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
    // two bytes), the bidirectional controls as \uNNNN, new lines and tabs
    // kept unless `oneLine`.
    static std::string terminalSafe(std::string_view text, bool oneLine = false);

    // Runs the main loop until `done()` holds or `seconds` of real time pass;
    // throws ToolInterrupted when interrupted before or while it runs.
    bool runUntil(const std::function<bool()>& done, double seconds);
    // Runs the main loop until interrupted.
    void watch();

    // Seconds the main loop has to take an interrupt's stop.
    static constexpr double interruptGrace = 2.0;
    // Seconds between SIGTERM and SIGKILL for the children of an interrupted run.
    static constexpr double childrenGrace = 1.0;
    // Ends the run (from the signals' queue): stops the main loop and, unless
    // `finish` comes first, exits after `interruptGrace`. A second signal
    // exits at once.
    static void interrupt(int signal);
    // The first signal that interrupted the run, else 0.
    static int interruption();
    // The process's exit status for a handler's `status`, once the run is over.
    int finish(int status) const;

  private:
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace pellucor::kit
