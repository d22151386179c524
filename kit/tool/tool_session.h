#pragma once

// What a `pellucor` subcommand runs in: the options every one takes, where it
// prints, and the main loop it waits on (real time: the monitors read real
// tools), which an interrupt ends.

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
    // "pellucor: …" on standard error, on one line; returns `status`.
    int fail(const std::string& message, int status);

    // C0 and C1 control characters and DEL as \xNN (C1 as its two bytes),
    // new lines and tabs kept unless `oneLine`.
    static std::string terminalSafe(std::string_view text, bool oneLine = false);

    // Runs the main loop until `done()` holds or `seconds` of real time pass.
    bool runUntil(const std::function<bool()>& done, double seconds);
    // Runs the main loop until interrupted.
    void watch();
    // Ends `watch` (from any thread).
    static void interrupt();

  private:
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace pellucor::kit
