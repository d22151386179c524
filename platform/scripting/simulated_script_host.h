#pragma once

// The script runner of the simulated Mac. It answers the scripts the kit
// sends: a guarded AppleScript to a player application (the players are the
// simulated applications below: running or not, with a track and a state),
// and the JavaScript for Automation texts over the system's now-playing
// session (a command number, a position, the one-shot state). Anything else
// fails as a script error would. Every run is recorded. Any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scripting/script_host.h"

namespace pellucor::platform {

struct SimulatedPlayer {
    enum class State { stopped, paused, playing };

    std::string bundleIdentifier;
    bool running = true;
    State state = State::stopped;
    std::string title;
    std::string artist;
    double position = 0;
    // In the player's own unit (one player counts milliseconds).
    double duration = 0;
    // Writes numbers as text with a decimal comma, as some locales do.
    bool decimalComma = false;
    // The permission store's answer for the player.
    int automationStatus = 0;
    // Transport verbs received, in order ("next track", "set player position to 12.00").
    std::vector<std::string> received;
};

class SimulatedScriptHost final : public ScriptHost {
  public:
    std::optional<ScriptRun> run(const std::vector<std::string>& arguments) override;
    std::optional<int> automationStatus(const std::string& bundleIdentifier) override;

    void setPlayer(SimulatedPlayer player);
    std::optional<SimulatedPlayer> player(const std::string& bundleIdentifier) const;
    // The system session's state as the one-shot state script prints it.
    void setSystemState(nlohmann::json state);
    // Command numbers and positions the system session received, in order.
    std::vector<std::string> systemReceived() const;
    // Every argument vector run, oldest first.
    std::vector<std::vector<std::string>> runs() const;
    // Runs fail to start from now on (a missing runner).
    void setUnavailable(bool unavailable);

  private:
    ScriptRun appleScript(const std::string& source);
    ScriptRun javaScript(const std::string& source);

    mutable std::mutex lock_;
    std::map<std::string, SimulatedPlayer> players_;
    nlohmann::json systemState_ = nlohmann::json::object();
    std::vector<std::string> systemReceived_;
    std::vector<std::vector<std::string>> runs_;
    bool unavailable_ = false;
};

}  // namespace pellucor::platform
