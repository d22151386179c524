/*
 * Carries three session flags between processes as one line of text. The broadcasting side listens
 * to the workspace's notifications and posts the whole current state, not just what changed; the
 * following side parses the line and sets all three flags on its own desktop. Each object keeps
 * the tokens of its observers and removes them when destroyed, so it must be kept for as long as
 * the link should work, and the bus must outlive it.
 */
#include "platform/desktop/session_broadcast.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/workspace.h"

namespace pellucor::platform {

namespace {

// One pair for each flag: system sleep, display sleep and active session. A change announced under
// another name is not broadcast.
constexpr const char* sessionNotifications[] = {
    NSWorkspaceWillSleepNotification,
    NSWorkspaceDidWakeNotification,
    NSWorkspaceScreensDidSleepNotification,
    NSWorkspaceScreensDidWakeNotification,
    NSWorkspaceSessionDidResignActiveNotification,
    NSWorkspaceSessionDidBecomeActiveNotification,
};

SessionState currentState() {
    const Desktop& world = Desktop::current();
    return {world.systemAsleep(), world.screensAsleep(), world.sessionActive()};
}

std::optional<bool> flag(std::string_view text, std::string_view key) {
    const std::string word = std::string(key) + "=";
    size_t at = 0;
    while ((at = text.find(word, at)) != std::string_view::npos) {
        // A match counts only at the start of a word. Looking for "active" in "inactive=1
        // active=0" skips the first hit and returns false from the second.
        if (at == 0 || text[at - 1] == ' ') {
            const std::string_view value = text.substr(at + word.size(), 1);
            if (value == "0") return false;
            if (value == "1") return true;
            return std::nullopt;
        }
        at += word.size();
    }
    return std::nullopt;
}

}  // namespace

std::string SessionState::text() const {
    return std::string("asleep=") + (systemAsleep ? "1" : "0") + " screensAsleep=" + (screensAsleep ? "1" : "0") +
           " active=" + (sessionActive ? "1" : "0");
}

std::optional<SessionState> SessionState::fromText(std::string_view text) {
    auto asleep = flag(text, "asleep"), screens = flag(text, "screensAsleep"), active = flag(text, "active");
    // One missing or unreadable flag rejects the whole text, so a follower does not apply half a
    // state.
    if (!asleep || !screens || !active) return std::nullopt;
    return SessionState{*asleep, *screens, *active};
}

std::unique_ptr<SessionBroadcast> SessionBroadcast::broadcast(DistributedNotificationCenter& bus) {
    std::unique_ptr<SessionBroadcast> made(new SessionBroadcast(bus));
    for (const char* name : sessionNotifications)
        made->workspaceTokens_.push_back(NotificationCenter::workspaceCenter().addObserver(
            name, nullptr,
            [&bus](const Notification&) { bus.post(kSessionStateNotification, currentState().text()); }));
    return made;
}

std::unique_ptr<SessionBroadcast> SessionBroadcast::follow(DistributedNotificationCenter& bus) {
    std::unique_ptr<SessionBroadcast> made(new SessionBroadcast(bus));
    // The desktop is looked up when a post arrives, not when following starts, so the state goes
    // to whichever desktop is current then.
    made->busToken_ = bus.addObserver(kSessionStateNotification, std::nullopt, [](const DistributedNotification& post) {
        auto state = SessionState::fromText(post.object.value_or(""));
        if (!state) return;
        Desktop& world = Desktop::current();
        world.setSystemAsleep(state->systemAsleep);
        world.setScreensAsleep(state->screensAsleep);
        world.setSessionActive(state->sessionActive);
    });
    return made;
}

SessionBroadcast::~SessionBroadcast() {
    for (auto token : workspaceTokens_)
        NotificationCenter::workspaceCenter().removeObserver(token);
    if (busToken_) bus_.removeObserver(*busToken_);
}

}  // namespace pellucor::platform
