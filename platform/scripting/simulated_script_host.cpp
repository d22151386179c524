/*
 * Answers script runs in memory by matching fixed pieces of the source text; no AppleScript or
 * JavaScript is interpreted. run() records the arguments, picks the language from their shape and
 * passes the source to appleScript() or javaScript(), which read or change the stored players and
 * the system session. The setters prepare that state, and the getters hand back copies of what the
 * scripts left behind. One mutex covers it all: the public methods take it, and the two private
 * ones rely on run() already holding it.
 */
#include "platform/scripting/simulated_script_host.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace pellucor::platform {

namespace {

ScriptRun succeeded(std::string output) { return {ExitStatus{ExitStatus::Kind::exited, 0}, std::move(output)}; }
ScriptRun scriptError() { return {ExitStatus{ExitStatus::Kind::exited, 1}, ""}; }

// Searches for `close` from just past `open`, so an earlier `close` is ignored: "]a[b]c" with "["
// and "]" gives "b". The first match wins, and none is returned when either marker is absent.
std::optional<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    if (start == std::string::npos) return std::nullopt;
    const auto end = text.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    return text.substr(start + open.size(), end - start - open.size());
}

// Strips spaces and newlines but no tabs. Text made of nothing else returns early, because there
// is no first character to cut from.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, and 12.5 as 12.5, or
// 12,5 with the decimal comma.
std::string numberText(double value, bool decimalComma) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    if (decimalComma) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

const char* stateText(SimulatedPlayer::State state) {
    switch (state) {
        case SimulatedPlayer::State::playing:
            return "playing";
        case SimulatedPlayer::State::paused:
            return "paused";
        case SimulatedPlayer::State::stopped:
            return "stopped";
    }
    // Reached just for a value outside the enumeration; the switch has no default, so compilers
    // can warn about a state added later.
    return "stopped";
}

}  // namespace

std::optional<ScriptRun> SimulatedScriptHost::run(const std::vector<std::string>& arguments) {
    std::lock_guard guard(lock_);
    // Recorded before the availability check, so a run that fails to start still shows up in
    // runs().
    runs_.push_back(arguments);
    if (unavailable_) return std::nullopt;
    // [runner] [-l JavaScript] -e SOURCE
    const bool javaScriptRun =
        arguments.size() == 5 && arguments[1] == "-l" && arguments[2] == "JavaScript" && arguments[3] == "-e";
    if (javaScriptRun) return javaScript(arguments[4]);
    if (arguments.size() == 3 && arguments[1] == "-e") return appleScript(arguments[2]);
    return scriptError();
}

ScriptRun SimulatedScriptHost::appleScript(const std::string& source) {
    const auto identifier = between(source, "if application id \"", "\" is running then");
    // The tell block must name the same identifier as the guard, and the closing marker includes a
    // newline and eight spaces. A script with other indentation is answered as a script error.
    const auto body =
        between(source, "tell application id \"" + identifier.value_or("") + "\"\n", "\n        end tell");
    if (!identifier || !body) return scriptError();
    auto found = players_.find(*identifier);
    // A player that is unknown or not running is no error: the guard in the script is false, so
    // the run succeeds with no output and the verb is not recorded.
    if (found == players_.end() || !found->second.running) return succeeded("");
    SimulatedPlayer& player = found->second;
    const std::string verb = trimmed(*body);
    if (verb.starts_with("if player state is not stopped then")) {
        if (player.state == SimulatedPlayer::State::stopped) return succeeded("");
        // The script's own division tells the unit: with "/ 1000)" in the text a stored 215000 is
        // reported as 215, otherwise the duration goes out as it is.
        const double duration = verb.find("/ 1000)") != std::string::npos ? player.duration / 1000 : player.duration;
        // One line with five fields, such as "Title||Artist||playing||12.5||215". The query
        // returns here, so it never enters `received`.
        return succeeded(player.title + "||" + player.artist + "||" + stateText(player.state) + "||" +
                         numberText(player.position, player.decimalComma) + "||" +
                         numberText(duration, player.decimalComma) + "\n");
    }
    if (verb == "play") {
        player.state = SimulatedPlayer::State::playing;
    } else if (verb == "pause") {
        // A stopped or paused player keeps its state, yet the verb is still recorded below. The
        // toggle that follows differs: it starts a stopped player.
        if (player.state == SimulatedPlayer::State::playing) player.state = SimulatedPlayer::State::paused;
    } else if (verb == "playpause") {
        player.state = player.state == SimulatedPlayer::State::playing ? SimulatedPlayer::State::paused
                                                                       : SimulatedPlayer::State::playing;
    } else if (verb.starts_with("set player position to ")) {
        // 23 is the length of "set player position to ", trailing space included.
        const std::string number = verb.substr(23);
        double value = 0;
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole rest must be a number. from_chars accepts just a decimal point, so "12,00"
        // stops at the comma and fails, leaving the position and `received` untouched.
        if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) return scriptError();
        player.position = value;
    } else if (verb != "next track" && verb != "previous track") {
        return scriptError();
    }
    player.received.push_back(verb);
    return succeeded("");
}

ScriptRun SimulatedScriptHost::javaScript(const std::string& source) {
    // The number stays text and is logged with a prefix: a call with 4 becomes "cmd 4". The two
    // sending calls are tested before the state request, so a script containing both counts as a
    // command.
    if (auto number = between(source, "$.MRMediaRemoteSendCommand(", ", $.NSDictionary")) {
        systemReceived_.push_back("cmd " + *number);
        return succeeded("");
    }
    if (auto position = between(source, "$.MRMediaRemoteSetElapsedTime(", ");")) {
        systemReceived_.push_back("seek " + *position);
        return succeeded("");
    }
    if (source.find("MRNowPlayingRequest") != std::string::npos) return succeeded(systemState_.dump() + "\n");
    return scriptError();
}

std::optional<int> SimulatedScriptHost::automationStatus(const std::string& bundleIdentifier) {
    std::lock_guard guard(lock_);
    auto found = players_.find(bundleIdentifier);
    // The answer does not depend on whether the player is running, just on whether it was set up.
    if (found == players_.end()) return applicationNotFound;
    return found->second.automationStatus;
}

void SimulatedScriptHost::setPlayer(SimulatedPlayer player) {
    std::lock_guard guard(lock_);
    auto identifier = player.bundleIdentifier;
    // Replaces a player with the same identifier entirely, its list of received verbs included.
    players_[identifier] = std::move(player);
}

std::optional<SimulatedPlayer> SimulatedScriptHost::player(const std::string& bundleIdentifier) const {
    std::lock_guard guard(lock_);
    auto found = players_.find(bundleIdentifier);
    if (found == players_.end()) return std::nullopt;
    // A copy, so later scripts do not alter what the caller holds.
    return found->second;
}

void SimulatedScriptHost::setSystemState(nlohmann::json state) {
    std::lock_guard guard(lock_);
    systemState_ = std::move(state);
}

std::vector<std::string> SimulatedScriptHost::systemReceived() const {
    std::lock_guard guard(lock_);
    return systemReceived_;
}

std::vector<std::vector<std::string>> SimulatedScriptHost::runs() const {
    std::lock_guard guard(lock_);
    return runs_;
}

void SimulatedScriptHost::setUnavailable(bool unavailable) {
    std::lock_guard guard(lock_);
    unavailable_ = unavailable;
}

}  // namespace pellucor::platform
