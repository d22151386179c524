// The monitor's AppleScript poll of the known players, while the bridge is
// not in use.

#include <set>
#include <thread>

#include "kit/dev/activity/background_read.h"
#include "kit/media/nowplaying/automation.h"
#include "kit/media/nowplaying/now_playing_monitor.h"
#include "kit/media/nowplaying/player_query.h"
#include "platform/desktop/workspace.h"

namespace pellucor::kit {

void NowPlayingMonitor::refreshScripts() {
    if (scriptsInFlight_ || bridgeRunning()) return;
    std::set<std::string> running;
    for (const auto& application : platform::Workspace::shared().runningApplications())
        if (application->bundleIdentifier()) running.insert(*application->bundleIdentifier());
    std::vector<PlayerQuery::Player> chosen;
    for (const auto& player : PlayerQuery::players()) {
        if (!running.contains(player.bundleIdentifier)) continue;
        // The system's session already shows this player, and publish() would drop the second copy
        // anyway.
        if (system_ && system_->appID && *system_->appID == player.bundleIdentifier) continue;
        chosen.push_back(player);
    }
    if (chosen.empty()) {
        // With nobody to ask, the players of the last poll are dropped, and published only if
        // there were any.
        if (!scripted_.empty()) {
            scripted_.clear();
            publish();
        }
        return;
    }
    // Stays set until storeScripted() runs. A read that fails hands over empty replies, so the
    // flag is cleared then too.
    scriptsInFlight_ = true;
    std::weak_ptr<NowPlayingMonitor> weak = weak_from_this();
    // One after the other, never in parallel, off the main thread.
    using Replies = std::map<std::string, std::optional<std::string>>;
    // The work gets its own copies of the host and the chosen players, so it touches no member of
    // the monitor off the main thread.
    readInBackground<Replies>(
        [host = dependencies_.scripts, chosen] {
            Replies replies;
            for (const auto& player : chosen) {
                // Anything but a clear yes skips the player, which then has no reply at all.
                if (Automation::permission(*host, player.bundleIdentifier) != true) continue;
                auto script = Script::guarded(player.bundleIdentifier, static_cast<int>(PlayerQuery::timeout),
                                              PlayerQuery::body(player));
                if (script) replies[player.bundleIdentifier] = Automation::runNow(*host, *script, false);
            }
            return replies;
        },
        [weak](Replies replies) {
            if (auto monitor = weak.lock()) monitor->storeScripted(std::move(replies));
        },
        [](const std::string&) { return Replies{}; });
}

void NowPlayingMonitor::storeScripted(std::map<std::string, std::optional<std::string>> replies) {
    // Cleared before the early return; otherwise a poll that ended after a pause would block all
    // later ones.
    scriptsInFlight_ = false;
    // A poll that ends after a pause or after the demand went must not
    // bring its players back.
    if (!scriptTimer_.isValid()) return;
    std::map<std::string, NowPlayingSource> result;
    const platform::Date moment = now();
    for (const auto& [identifier, reply] : replies) {
        if (auto source = PlayerQuery::source(identifier, displayName(identifier), reply, moment))
            result.emplace(identifier, std::move(*source));
    }
    // The whole map is replaced, so a player without a usable reply leaves the list instead of
    // keeping its last state.
    scripted_ = std::move(result);
    publish();
}

}  // namespace pellucor::kit
