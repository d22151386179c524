#pragma once

// What the commands of a running `mosaq` script share: the simulated world,
// the controller, the program's clock, what the script prints, and the
// displays it disconnected.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {

class MosaqController;

// Script words compare without regard to ASCII case.
std::string asciiLowercased(std::string_view text);
// The form two names share when they look alike (case, composition,
// compatibility forms and invisible characters aside, and the white space
// around them): the key applications and displays are found by.
std::string lookAlikeName(std::string_view name);

class ScriptSession {
  public:
    // Lines may carry any bytes; the printer makes them safe to show.
    using Print = std::function<void(const std::string&)>;

    // While it lives, the loop lets the engine's connections catch up at
    // every stop of the clock.
    ScriptSession(platform::VirtualMainLoop& loop, Print out);
    ~ScriptSession();
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    platform::VirtualMainLoop& loop() { return loop_; }
    platform::Desktop& world() const;
    MosaqController& controller() const;

    // One or more lines.
    void print(const std::string& text) const { out_(text); }
    // Runs what is due now and waits for the distributed posts made so far
    // to come back through the bus.
    void flush();
    // Waits until the window engine's connection threads have answered what
    // they were handed, and their answers have run on the main loop.
    void settleEngine(int rounds = 3);
    // Runs the main loop until `done`, for answers of the engine's
    // connections; while they wait for a slow application, the program's
    // clock moves on to when it answers. False after five seconds of real
    // time without it.
    bool awaitEngine(const std::function<bool()>& done);

    // By name (in any case or form that looks alike, white space around it
    // aside) or bundle identifier; null when none.
    platform::RunningApplicationPtr findApplication(std::string_view name) const;
    // By name (in any form that looks alike, as an application's), never by
    // the display's number, which a script cannot see; null when none.
    const platform::DisplayConfig* findDisplay(std::string_view name) const;
    // Displays that were disconnected, kept to connect them again.
    std::vector<platform::DisplayConfig>& disconnectedDisplays() { return disconnected_; }

    void quit();
    // Also once the application itself terminated (its panel's Command-Q).
    bool hasQuit() const;

  private:
    platform::VirtualMainLoop& loop_;
    Print out_;
    std::vector<platform::DisplayConfig> disconnected_;
    std::uint64_t flushes_ = 0;
    bool quit_ = false;
};

}  // namespace pellucor
