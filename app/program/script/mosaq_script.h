#pragma once

// The command language of `mosaq`: one command a line, driving the simulated
// desktop the application runs on, with the program's clock.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {

struct MosaqState;

class MosaqScript {
  public:
    struct Combination {
        std::uint32_t keyCode = 0;
        // Carbon modifier bits.
        std::uint32_t modifiers = 0;
    };

    using Print = std::function<void(const std::string&)>;

    MosaqScript(platform::VirtualMainLoop& loop, Print out, Print error);

    // Two displays and a few applications, the first of them in front.
    static void buildDefaultWorld(platform::Desktop& world);

    // Runs one line (numbered from 1 for errors). False once the script
    // asked to quit.
    bool run(const std::string& line, int lineNumber);
    // Every line until the end or `quit`.
    void runAll(std::istream& in);
    bool hasQuit() const { return quit_; }

    // "ctrl+opt+left", "cmd+shift+f5": none when a part is unknown or there
    // is no key.
    static std::optional<Combination> parseCombination(const std::string& text);
    // "1.5", "1.5s", "300ms": none for anything else or a negative value.
    static std::optional<double> parseDuration(const std::string& text);
    // Words, with "double quoted" words kept whole.
    static std::optional<std::vector<std::string>> split(const std::string& line);

    static std::string describe(const MosaqState& state);

  private:
    void fail(int lineNumber, const std::string& message);
    // Runs what is due now and waits for the distributed posts made so far
    // to come back through the bus.
    void flush();
    platform::RunningApplicationPtr findApplication(const std::string& name) const;
    const platform::DisplayConfig* findDisplay(const std::string& name) const;

    platform::VirtualMainLoop& loop_;
    Print out_;
    Print error_;
    bool quit_ = false;
    // Displays that were disconnected, kept to connect them again.
    std::vector<platform::DisplayConfig> gone_;
    std::uint64_t flushes_ = 0;
};

}  // namespace pellucor
