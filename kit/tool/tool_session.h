#pragma once

// What a `pellucor` subcommand runs in: the options every one takes, where it
// prints, and the main loop it waits on (real time: the monitors read real
// tools), which an interrupt ends.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

namespace pellucor::kit {

struct ToolOptions {
    bool json = false;
    bool watch = false;
};

class ToolSession {
  public:
    ToolSession(ToolOptions options, std::ostream& out, std::ostream& errors)
        : options(options), out_(out), errors_(errors) {}

    const ToolOptions options;

    // A snapshot: the text, or with --json the object on one line.
    void print(const nlohmann::json& json, const std::string& text);
    void printText(const std::string& text);
    // "pellucor: …" on standard error; returns `status`.
    int fail(const std::string& message, int status);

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
